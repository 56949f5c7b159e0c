/*
 * Turns seconds since 1970 into local calendar time, either by the C library's rules for that date
 * or by the system's file time conversion, which applies the offset in force now.
 */
#include <windows.h>  // FileTimeToLocalFileTime(), FileTimeToSystemTime()

#include "platform/local_time.h"
#include "platform/win32/file_time_win32.h"

namespace platform {

bool toLocalTime(std::time_t seconds, std::tm* local) {
  // The 64-bit form: the C library's time_t is 64 bits in this build.
  return localtime_s(local, &seconds) == 0;
}

bool fileTimeToLocalTime(std::time_t seconds, std::tm* local) {
  FILETIME utc{};
  FILETIME localTime{};
  SYSTEMTIME calendar{};
  // A failure, such as a time before 1601, leaves *local untouched.
  if (!fileTimeOfSeconds(seconds, &utc) || !FileTimeToLocalFileTime(&utc, &localTime) ||
      !FileTimeToSystemTime(&localTime, &calendar)) {
    return false;
  }
  *local = std::tm{};
  local->tm_year = calendar.wYear - 1900;
  local->tm_mon = calendar.wMonth - 1;
  local->tm_mday = calendar.wDay;
  local->tm_hour = calendar.wHour;
  local->tm_min = calendar.wMinute;
  local->tm_sec = calendar.wSecond;
  local->tm_wday = calendar.wDayOfWeek;
  // SYSTEMTIME carries no daylight saving flag, so it is marked unknown.
  local->tm_isdst = -1;
  return true;
}

}  // namespace platform
