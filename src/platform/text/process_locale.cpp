#include "platform/text/process_locale.h"

#include <langinfo.h>
#include <strings.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace tmall::text {

void UseChineseTexts() {
  // LC_ALL would override the message locale: its value moves to every other category instead.
  if (const char* all = std::getenv("LC_ALL"); all && *all) {
    const std::string value = all;
    for (const char* name : {"LC_CTYPE", "LC_NUMERIC", "LC_TIME", "LC_COLLATE", "LC_MONETARY", "LC_PAPER", "LC_NAME",
                             "LC_ADDRESS", "LC_TELEPHONE", "LC_MEASUREMENT", "LC_IDENTIFICATION"})
      setenv(name, value.c_str(), 1);
    unsetenv("LC_ALL");
  }
  setenv("LC_MESSAGES", "C.UTF-8", 1);
  setenv("LANGUAGE", "zh_CN", 1);
  // Chinese texts need a character set that holds them; the C locale's is ASCII.
  std::setlocale(LC_ALL, "");
  const char* codeset = nl_langinfo(CODESET);
  if (!codeset || strcasecmp(codeset, "ANSI_X3.4-1968") == 0) {
    setenv("LC_CTYPE", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "");
  }
}

}  // namespace tmall::text
