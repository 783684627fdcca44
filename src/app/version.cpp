#include "app/version.h"

namespace tmall::app {

std::string_view ProgramVersion() { return TM_VERSION; }
std::string_view ApplicationId() { return TM_APP_ID; }

}  // namespace tmall::app
