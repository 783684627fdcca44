// The texts of GTK and of the web engine in Chinese, whatever the system's language.
#pragma once

namespace tmall::toolkit::gtk {

// Sets the message locale to C.UTF-8 and LANGUAGE to zh_CN in the environment (gettext ignores
// LANGUAGE under the C locale), so this process and the engine's content processes it starts
// show their own texts in Chinese. Call before GTK starts.
void UseChineseTexts();

}  // namespace tmall::toolkit::gtk
