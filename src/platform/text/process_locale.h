// The process's locale and the environment the window system and the web engine read: their own
// texts in Chinese, whatever the system's language. Process-wide: the launcher makes it before it
// starts any thread.
#pragma once

namespace tmall::text {

// Sets the message locale to C.UTF-8 and LANGUAGE to zh_CN in the environment (gettext ignores
// LANGUAGE under the C locale), so this process and the engine's content processes it starts
// show their own texts in Chinese, then takes the locale from the environment (a character set
// that holds Chinese when the system's is ASCII). Call while the process has one thread.
void UseChineseTexts();

}  // namespace tmall::text
