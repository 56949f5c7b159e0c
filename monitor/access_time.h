#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>

namespace monitor {

/// The seconds value the watcher stores and compares for a file time given in
/// seconds since 1970: the local calendar time of that moment as the system
/// converts file times (platform::fileTimeToLocalTime), its hour taken one
/// less, read back by mktime as standard time (daylight-saving flag 0). So 00:30
/// local becomes 23:30 of the day before. -1 when the time has no local form or
/// the result lies before 1970 or beyond a signed 32-bit count.
std::int32_t calendarSecondsValue(std::time_t seconds);

/// calendarSecondsValue with its results kept: a file's time rarely changes
/// between passes, and mktime may consult the zone file at every call. Holds at
/// most about two values per watched file. Monitoring thread only.
class AccessTimeCache {
 public:
  /// calendarSecondsValue(seconds); fileCount bounds how much is kept.
  std::int32_t convert(std::time_t seconds, std::size_t fileCount);
  std::size_t size() const { return values_.size(); }

 private:
  std::unordered_map<std::time_t, std::int32_t> values_;
};

/// The local time of the seconds value t as "Www Mmm DD hh:mm:ss YYYY" (English
/// names, two-digit day with a leading zero), without a line feed; "unknown time"
/// when t has no local form.
std::string formatAccessTime(std::int32_t t);

}  // namespace monitor
