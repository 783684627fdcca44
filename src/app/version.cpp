/*
 * Returns two build-time macros as string views and compares two build identities, where only a
 * mismatch prints anything.
 */
#include "app/version.h"

#include <iostream>

namespace tmall::app {

std::string_view ProgramVersion() { return TM_VERSION; }
std::string_view ApplicationId() { return TM_APP_ID; }

bool SameBuildAsLauncher(std::string_view module, std::uint64_t launcherIdentity, std::uint64_t moduleIdentity) {
  if (launcherIdentity == moduleIdentity) return true;
  // std::hex sticks to the shared std::cerr, so std::dec restores decimal for later output.
  std::cerr << "tmall-desktop: " << module << " 与本程序不属于同一构建（模块 " << std::hex << moduleIdentity
            << "，程序 " << launcherIdentity << std::dec << "），已拒绝载入，请重新安装本程序\n";
  return false;
}

}  // namespace tmall::app
