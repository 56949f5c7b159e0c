#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace monitor {

/// The seconds value the watcher stores and compares for a file time given in
/// seconds since 1970: the local calendar time of that moment as the system
/// converts file times (platform::fileTimeToLocalTime), its hour taken one
/// less, read back by mktime as standard time (daylight-saving flag 0). So 00:30
/// local becomes 23:30 of the day before. -1 when the time has no local form or
/// the result lies before 1970 or beyond a signed 32-bit count.
std::int32_t calendarSecondsValue(std::time_t seconds);

/// The local time of the moment that the seconds value t (calendarSecondsValue)
/// stands for, as the system gave it (the hour taken back), as "Www Mmm DD
/// hh:mm:ss YYYY" (English names, two-digit day with a leading zero), without a
/// line feed; "unknown time" when t is negative (a time without a local form).
std::string formatAccessTime(std::int32_t t);

}  // namespace monitor
