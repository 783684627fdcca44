#include "app/command_line.h"

#include "app/version.h"

namespace tmall::app {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {};
  if (arguments.size() == 1 && arguments[0] == "--help") return {CommandLine::Action::kHelp, {}};
  if (arguments.size() == 1 && arguments[0] == "--version") return {CommandLine::Action::kVersion, {}};
  // An unknown argument, or a known one with more after it.
  for (const auto& a : arguments)
    if (a != "--help" && a != "--version") return {CommandLine::Action::kRefuse, a};
  return {CommandLine::Action::kRefuse, arguments[1]};
}

std::string UsageText(const std::string& programFolder, const UserFolders& user) {
  return "用法：tmall-desktop [--help | --version]\n"
         "天猫商城 桌面购物客户端：在独立的窗口中浏览天猫商城。程序已在运行时再次启动，会把原窗口调到前面。\n"
         "\n"
         "  --help     显示本说明后退出\n"
         "  --version  显示版本后退出\n"
         "\n"
         "文件（先找用户目录中的，没有时用程序目录中的）：\n"
         "  settings.ini  设置：主机、推广编号、代码页（用户设置目录）\n"
         "  skin.jss      皮肤，可换成自己的皮肤（用户设置目录）\n"
         "  cat.txt       商品栏目列表（用户数据目录）\n"
         "\n"
         "目录：\n"
         "  程序目录      " + programFolder + "\n"
         "  用户设置目录  " + user.config + "（$XDG_CONFIG_HOME/tmall-desktop）\n"
         "  用户数据目录  " + user.data + "（$XDG_DATA_HOME/tmall-desktop），另存 Cookie 和网站数据\n";
}

std::string VersionText() { return "tmall-desktop " + std::string(ProgramVersion()) + "\n"; }

}  // namespace tmall::app
