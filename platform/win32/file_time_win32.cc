/*
 * Converts between Windows file times and seconds since 1970 by changing the unit and moving the
 * starting point.
 */
#include "platform/win32/file_time_win32.h"

#include <cstdint>

namespace platform {

// File times count 100 ns steps from 1 January 1601 (UTC).
constexpr std::int64_t kStepsPerSecond = 10000000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11644473600;

std::time_t secondsOfFileTime(const FILETIME& time) {
  std::uint64_t steps = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  // The shift is done signed, so times before 1970 come out negative: 0 steps give -11644473600.
  return static_cast<std::time_t>(static_cast<std::int64_t>(steps / kStepsPerSecond) - kSecondsFrom1601To1970);
}

bool fileTimeOfSeconds(std::time_t seconds, FILETIME* time) {
  std::int64_t since1601 = static_cast<std::int64_t>(seconds) + kSecondsFrom1601To1970;
  // A negative count would wrap to a huge unsigned one; -11644473600 gives 0, the earliest
  // accepted.
  if (since1601 < 0) return false;
  std::uint64_t steps = static_cast<std::uint64_t>(since1601) * kStepsPerSecond;
  time->dwLowDateTime = static_cast<DWORD>(steps);
  time->dwHighDateTime = static_cast<DWORD>(steps >> 32);
  return true;
}

}  // namespace platform
