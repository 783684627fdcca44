/*
 * Turns the argument list into one action, picks the language from the environment and builds the
 * texts for help, version and refusal. Nothing here prints or exits; the caller acts on the
 * returned values. ParseCommandLine decides first, and the Language from UserLanguage then selects
 * the wording of UsageText and RefusalText, while VersionText reads the same in both languages.
 * Text from outside passes through text::Printable before it joins a message.
 */
#include "app/command_line.h"

#include <string_view>

#include "app/version.h"
#include "platform/text/strings.h"

namespace tmall::app {

namespace {
bool IsHelp(const std::string& a) { return a == "--help" || a == "-h"; }
// Must name just the options that ParseCommandLine accepts alone: one listed here but not handled
// there would, given alone, reach the read of arguments[1] past the end.
bool IsKnown(const std::string& a) { return IsHelp(a) || a == "--version"; }
}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  if (arguments.size() == 1 && IsHelp(arguments[0])) return {CommandLine::Action::kHelp, {}};
  if (arguments.size() == 1 && arguments[0] == "--version") return {CommandLine::Action::kVersion, {}};
  // An unknown argument, or a known one with more after it.
  for (const auto& a : arguments)
    if (!IsKnown(a)) return {CommandLine::Action::kRefuse, a};
  // All arguments are known and there are at least two, since a single known one has returned
  // above. The second is blamed as the surplus: "--help --version" refuses "--version", while
  // "--help x" has already refused "x".
  return {CommandLine::Action::kRefuse, arguments[1]};
}

Language UserLanguage(const std::function<const char*(const char*)>& getenv) {
  for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = getenv(variable);
    // An empty variable counts as unset, and the first non-empty one settles the matter: LC_ALL=C
    // with LANG=zh_CN.UTF-8 gives English. Only the first two bytes are compared, so zh_TW is
    // Chinese too.
    if (value && *value) return std::string_view(value).substr(0, 2) == "zh" ? Language::kChinese : Language::kEnglish;
  }
  return Language::kEnglish;
}

std::string UsageText(const std::string& programFolderAsIs, const UserFolders& userAsIs, Language language) {
  // The folders come from the environment: shown as printable text.
  const std::string programFolder = text::Printable(programFolderAsIs);
  const UserFolders user{text::Printable(userAsIs.config), text::Printable(userAsIs.data), text::Printable(userAsIs.cache)};
  // The two texts are separate literals with the same options, files and folders, so a change to
  // one belongs in the other as well.
  if (language == Language::kChinese)
    return "用法：tmall-desktop [--help | -h | --version]\n"
           "天猫商城 桌面购物客户端：在独立的窗口中浏览天猫商城。程序已在运行时再次启动，会把原窗口调到前面。\n"
           "\n"
           "  --help, -h  显示本说明后退出\n"
           "  --version   显示版本后退出\n"
           "\n"
           "文件（先找用户目录中的，没有时用程序目录中的）：\n"
           "  settings.ini  设置：主机、推广编号、代码页（用户设置目录）\n"
           "  skin.jss      皮肤，可换成自己的皮肤（用户设置目录）\n"
           "  cat.txt       商品栏目列表（用户数据目录）\n"
           "\n"
           "目录：\n"
           "  程序目录      " + programFolder + "\n"
           "  用户设置目录  " + user.config + "（$XDG_CONFIG_HOME/tmall-desktop）\n"
           "  用户数据目录  " + user.data + "（$XDG_DATA_HOME/tmall-desktop），另存 Cookie 和网站数据\n"
           "  缓存目录      " + user.cache + "（$XDG_CACHE_HOME/tmall-desktop），网页缓存\n";
  return "Usage: tmall-desktop [--help | -h | --version]\n"
         "Tmall desktop shopping client: the Tmall online mall in a window of its own. Started again while\n"
         "it runs, it brings the running window to the front.\n"
         "\n"
         "  --help, -h  show this text and exit\n"
         "  --version   show the version and exit\n"
         "\n"
         "Files (the user's copy when there is one, else the program folder's):\n"
         "  settings.ini  settings: hosts, publisher identifiers, code page (user config folder)\n"
         "  skin.jss      the skin, which a skin of the user's own replaces (user config folder)\n"
         "  cat.txt       the product category list (user data folder)\n"
         "\n"
         "Folders:\n"
         "  program folder      " + programFolder + "\n"
         "  user config folder  " + user.config + " ($XDG_CONFIG_HOME/tmall-desktop)\n"
         "  user data folder    " + user.data + " ($XDG_DATA_HOME/tmall-desktop), also cookies and site data\n"
         "  cache folder        " + user.cache + " ($XDG_CACHE_HOME/tmall-desktop), the web cache\n";
}

std::string RefusalText(const std::string& argument, Language language) {
  if (language == Language::kChinese) return "tmall-desktop: 无法识别的参数 “" + text::Printable(argument) + "”\n";
  return "tmall-desktop: unrecognised argument '" + text::Printable(argument) + "'\n";
}

std::string VersionText() { return "tmall-desktop " + std::string(ProgramVersion()) + "\n"; }

}  // namespace tmall::app
