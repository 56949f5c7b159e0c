#include "monitor/access_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <limits>
#include <string>

#include "monitor/base_name.h"
#include "platform/local_time.h"
#include "testing/zone_scope.h"

namespace monitor {
namespace {

using testing_support::ZoneScope;

constexpr std::time_t kMar1At0030Utc = 1078101000;   // Mon Mar 01 00:30:00 2004 UTC
constexpr std::time_t kJul1At1000Utc = 1088676000;   // Thu Jul 01 10:00:00 2004 UTC
constexpr std::time_t kJan15At1000Utc = 1074160800;  // Thu Jan 15 10:00:00 2004 UTC
constexpr std::time_t kInt32Max = std::numeric_limits<std::int32_t>::max();

TEST(CalendarSecondsValue, TakesTheHourOneLessAndReadsItAsStandardTime) {
  struct Case {
    const char* zone;
    std::time_t seconds;
    std::int32_t expected;
  };
  const Case cases[] = {
      // 00:30 becomes 23:30 of the day before.
      {"UTC", kMar1At0030Utc, static_cast<std::int32_t>(kMar1At0030Utc - 3600)},
      {"UTC", kJan15At1000Utc, static_cast<std::int32_t>(kJan15At1000Utc - 3600)},
      // With daylight saving in force the hour less and the flag 0 cancel out.
      {"CET-1CEST,M3.5.0,M10.5.0/3", kJul1At1000Utc, static_cast<std::int32_t>(kJul1At1000Utc)},
      {"CET-1CEST,M3.5.0,M10.5.0/3", kJan15At1000Utc, static_cast<std::int32_t>(kJan15At1000Utc - 3600)},
      // Before 1970, at the start of 1970 (23:30 of 31 Dec 1969) and past 2038.
      {"UTC", -86400, -1},
      {"UTC", 1800, -1},
      {"UTC", 3600, 0},
      {"UTC", kInt32Max + 3600, static_cast<std::int32_t>(kInt32Max)},
      {"UTC", kInt32Max + 3601, -1},
      {"UTC", std::time_t(4102444800), -1},  // 2100
  };
  for (const Case& c : cases) {
    ZoneScope zone(c.zone);
    // Windows converts file times in the zone it is set to, whatever TZ says;
    // there a zone's row is left out unless both conversions agree.
    std::tm viaFileTimes{};
    std::tm viaZone{};
    if (platform::fileTimeToLocalTime(c.seconds, &viaFileTimes) && platform::toLocalTime(c.seconds, &viaZone) &&
        viaFileTimes.tm_hour != viaZone.tm_hour) {
      continue;
    }
    EXPECT_EQ(calendarSecondsValue(c.seconds), c.expected) << c.zone << " " << c.seconds;
  }
}

// The ACCESS line shows the file's own time as the system gave it: the hour
// that the seconds value takes off is put back, with daylight saving and without.
TEST(FormatAccessTime, ShowsTheFilesLocalTimeInTheFixedLayout) {
  const char* cet = "CET-1CEST,M3.5.0,M10.5.0/3";
  struct Case {
    const char* zone;
    std::time_t seconds;
    const char* expected;
  };
  const Case cases[] = {
      {"UTC", kMar1At0030Utc, "Mon Mar 01 00:30:00 2004"},  // the day before in the seconds value
      {"UTC", 1078131907, "Mon Mar 01 09:05:07 2004"},
      {"UTC", 1058436498, "Thu Jul 17 10:08:18 2003"},
      {"UTC", 3600, "Thu Jan 01 01:00:00 1970"},
      {cet, kJul1At1000Utc, "Thu Jul 01 12:00:00 2004"},
      {cet, kJan15At1000Utc, "Thu Jan 15 11:00:00 2004"},
  };
  for (const Case& c : cases) {
    ZoneScope zone(c.zone);
    // Windows converts file times in the zone it is set to, whatever TZ says.
    std::tm viaFileTimes{};
    std::tm viaZone{};
    if (platform::fileTimeToLocalTime(c.seconds, &viaFileTimes) && platform::toLocalTime(c.seconds, &viaZone) &&
        viaFileTimes.tm_hour != viaZone.tm_hour) {
      continue;
    }
    EXPECT_EQ(formatAccessTime(calendarSecondsValue(c.seconds)), c.expected) << c.zone << " " << c.seconds;
  }
  EXPECT_EQ(formatAccessTime(-1), "unknown time");
}

TEST(BaseName, TakesThePartAfterTheLastSeparatorOfEitherKind) {
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"/srv/ATCommand/Kitchen/song.mp3", "song.mp3"},
      {"\\\\pc\\music\\Album\\track01.mp3", "track01.mp3"},
      {"/srv/ATCommand//x", "x"},
      {"song.mp3", "song.mp3"},
      {"/srv/dir/", ""},
      {"", ""},
      {"mixed\\a/b\\c.wav", "c.wav"},
  };
  for (const Case& c : cases) EXPECT_EQ(baseName(c.path), c.expected) << c.path;
  std::string path = "/a/b/c.mp3";
  EXPECT_EQ(baseName(path).data(), path.data() + 5);  // a view into the same text
}

}  // namespace
}  // namespace monitor
