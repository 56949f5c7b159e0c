/*
 * Pins the exact text of the progress line, first for an unknown terminal width and then for given
 * ones. Both tests compare whole strings, so a change to the wording, the rounding or the bar's
 * width shows up here.
 */
#include "songlib/progress_line.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressLine, ShowsRateAndTimeLeftOnceKnown) {
  const std::string kHalf = "[" + std::string(20, '#') + std::string(20, ' ') + "] ";
  const std::string kFull = "[" + std::string(40, '#') + "] ";
  // The time left comes from the unrounded rate: 3 of 6 in 4 s is 0.75/s, shown as 0.8/s, and the
  // other 3 take 4 s. One song an hour shows as 0.0/s yet still gives 1:00:00. At 999 ms the rate
  // is still held back, and a total of 0 counts as finished.
  const struct {
    std::size_t done, total;
    std::uint32_t elapsedMs;
    std::string expected;
  } cases[] = {
      {0, 400, 5000, "[" + std::string(40, ' ') + "] 0/400 files"},
      {200, 400, 999, kHalf + "200/400 files"},
      {200, 400, 10000, kHalf + "200/400 files, 20/s, 0:10 left"},
      {3, 6, 4000, kHalf + "3/6 files, 0.8/s, 0:04 left"},
      {1, 2, 3600000, kHalf + "1/2 files, 0.0/s, 1:00:00 left"},
      {400, 400, 8000, kFull + "400/400 files, 50/s"},
      {0, 0, 2000, kFull + "0/0 files"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, songlib::progressLine(c.done, c.total, c.elapsedMs, "files")) << c.done << "/" << c.total;
  }
}

// In a terminal of a given width the line stays narrower than it, so that a
// redraw overwrites it instead of wrapping into a new line.
TEST(ProgressLine, FitsTheTerminal) {
  const std::string kCounts = "200/400 files, 20/s, 0:10 left";  // 30 characters
  // The widths sit on both sides of each change: 74 is the narrowest with the full 40 wide bar,
  // and 73 leaves 39, of which 200 * 39 / 400 = 19 are filled, rounded down. At 44 the bar has its
  // least width of 10, at 43 only the counts remain, and at 20 they are cut to 19 characters.
  const struct {
    int columns;
    std::string expected;
  } cases[] = {
      {0, "[" + std::string(20, '#') + std::string(20, ' ') + "] " + kCounts},
      {200, "[" + std::string(20, '#') + std::string(20, ' ') + "] " + kCounts},
      {74, "[" + std::string(20, '#') + std::string(20, ' ') + "] " + kCounts},
      {73, "[" + std::string(19, '#') + std::string(20, ' ') + "] " + kCounts},
      {44, "[" + std::string(5, '#') + std::string(5, ' ') + "] " + kCounts},
      {43, kCounts},
      {20, kCounts.substr(0, 19)},
      {1, ""},
  };
  for (const auto& c : cases) {
    std::string line = songlib::progressLine(200, 400, 10000, "files", c.columns);
    EXPECT_EQ(c.expected, line) << c.columns;
    // A width of 0 stands for unknown and sets no limit to hold the line to.
    if (c.columns > 0) {
      EXPECT_LT(line.size(), static_cast<std::size_t>(c.columns)) << c.columns;
    }
  }
}

}  // namespace
