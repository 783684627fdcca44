#include "app/version.h"

#include <iostream>

namespace tmall::app {

std::string_view ProgramVersion() { return TM_VERSION; }
std::string_view ApplicationId() { return TM_APP_ID; }

bool SameBuildAsLauncher(std::string_view module, std::string_view launcherVersion) {
  if (launcherVersion == ProgramVersion()) return true;
  std::cerr << "tmall-desktop: " << module << " 属于另一个版本（" << ProgramVersion() << "），请重新安装本程序\n";
  return false;
}

}  // namespace tmall::app
