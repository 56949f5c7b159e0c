/*
 * Builds the text of a progress bar from counts and elapsed time, without printing it or keeping
 * state between calls. The counts are written first, because their length decides how much room a
 * terminal leaves for the bar.
 */
#include "songlib/progress_line.h"

#include <algorithm>
#include <cstdio>

namespace songlib {
namespace {

constexpr int kWidth = 40;
constexpr int kNarrowestBar = 10;
constexpr int kBarFrame = 3;  // "[", "] "
constexpr std::uint32_t kRateAfterMs = 1000;

std::string clockText(double seconds) {
  // Rounded to the nearest second before it is split, so 59.6 gives 1:00 and not 0:60.
  long total = static_cast<long>(seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

// The counts, the rate and the time left, after the bar.
std::string countsText(std::size_t done, std::size_t total, std::uint32_t elapsedMs, const char* unit) {
  std::string text = std::to_string(done) + "/" + std::to_string(total) + " " + unit;
  // With nothing done the rate would be 0, and the time left below would divide by it.
  if (elapsedMs < kRateAfterMs || done == 0) return text;
  double rate = done * 1000.0 / elapsedMs;
  char rateText[32];
  std::snprintf(rateText, sizeof rateText, rate < 10 ? "%.1f/s" : "%.0f/s", rate);
  text += std::string(", ") + rateText;
  if (done < total) text += ", " + clockText((total - done) / rate) + " left";
  return text;
}

}  // namespace

std::string progressLine(std::size_t done, std::size_t total, std::uint32_t elapsedMs, const char* unit,
                         int columns) {
  std::string counts = countsText(done, total, elapsedMs, unit);
  int width = kWidth;
  // One column stays free. With 30 characters of counts, 73 columns leave 73 - 1 - 3 - 30 = 39 for
  // the bar; 43 leave 9, too few, and the bar goes.
  if (columns > 0) width = std::min(kWidth, columns - 1 - kBarFrame - static_cast<int>(counts.size()));
  if (width < kNarrowestBar) return columns > 0 ? counts.substr(0, std::max(columns - 1, 0)) : counts;
  // Anything but done < total fills the bar. This avoids dividing by a total of 0 and keeps filled
  // from passing width, which would make the count of spaces below wrap around.
  std::size_t filled = total && done < total ? done * width / total : width;
  return "[" + std::string(filled, '#') + std::string(width - filled, ' ') + "] " + counts;
}

}  // namespace songlib
