#include "monitor/access_time.h"

#include <limits>

#include "core/time_text.h"
#include "platform/local_time.h"

namespace monitor {

std::int32_t calendarSecondsValue(std::time_t seconds) {
  std::tm local{};
  if (!platform::fileTimeToLocalTime(seconds, &local)) return -1;
  std::tm calendar{};
  calendar.tm_year = local.tm_year;
  calendar.tm_mon = local.tm_mon;
  calendar.tm_mday = local.tm_mday;
  calendar.tm_hour = local.tm_hour - 1;
  calendar.tm_min = local.tm_min;
  calendar.tm_sec = local.tm_sec;
  calendar.tm_isdst = 0;
  std::time_t value = std::mktime(&calendar);
  // Where time_t is wider than 32 bits mktime succeeds beyond 2038 and before
  // 1970; the seconds value has neither.
  if (value < 0 || value > std::numeric_limits<std::int32_t>::max()) return -1;
  return static_cast<std::int32_t>(value);
}

namespace {

constexpr std::time_t kSecondsPerHour = 3600;

// The local calendar time of the moment that the seconds value t stands for. t
// holds that time's fields, an hour less, read as standard time: an hour later,
// read as standard time, is the moment; where daylight saving is in force then,
// the local fields of t itself are.
bool localTimeOfSecondsValue(std::int32_t t, std::tm* local) {
  // A negative value is the probe's mark of a time without a local form.
  if (t < 0) return false;
  if (!platform::toLocalTime(static_cast<std::time_t>(t) + kSecondsPerHour, local)) return false;
  if (local->tm_isdst > 0) return platform::toLocalTime(static_cast<std::time_t>(t), local);
  return true;
}

}  // namespace

std::string formatAccessTime(std::int32_t t) {
  std::tm local{};
  if (!localTimeOfSecondsValue(t, &local)) return "unknown time";
  std::string text = core::formatLocalTime(local);
  if (text.size() > 1) text.pop_back();  // the line feed
  return text;
}

}  // namespace monitor
