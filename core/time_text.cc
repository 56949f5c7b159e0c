/*
 * Formats a broken-down time as one line with English names, whatever the locale.
 */
#include "core/time_text.h"

#include <cstdio>

namespace core {

std::string formatLocalTime(const std::tm& local) {
  static const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  // The double modulo keeps the index inside the table for negative fields: a tm_wday of -1 gives
  // (-1 + 7) % 7 = 6, Sat.
  std::snprintf(text, sizeof text, "%.3s %.3s %02d %02d:%02d:%02d %d\n",
                kWeekdays[((local.tm_wday % 7) + 7) % 7], kMonths[((local.tm_mon % 12) + 12) % 12],
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, local.tm_year + 1900);
  return text;
}

}  // namespace core
