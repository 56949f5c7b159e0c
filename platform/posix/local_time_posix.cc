/*
 * Converts a time to local calendar time with localtime_r(), which fills the caller's own struct;
 * false means failure.
 */
#include <time.h>  // localtime_r()

#include "platform/local_time.h"

namespace platform {

bool toLocalTime(std::time_t seconds, std::tm* local) {
  return localtime_r(&seconds, local) != nullptr;
}

bool fileTimeToLocalTime(std::time_t seconds, std::tm* local) { return toLocalTime(seconds, local); }

}  // namespace platform
