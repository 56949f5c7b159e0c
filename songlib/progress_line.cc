/*
 * Builds the text of a progress bar from counts and elapsed time alone, so the caller decides when
 * to draw it.
 */
#include "songlib/progress_line.h"

#include <cstdio>

namespace songlib {
namespace {

constexpr int kWidth = 40;
constexpr std::uint32_t kRateAfterMs = 1000;

std::string clockText(double seconds) {
  // Adding a half rounds to the nearest second: 59.6 s gives 60, shown as 1:00.
  long total = static_cast<long>(seconds + 0.5);
  char text[32];
  if (total >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60, total % 60);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
  }
  return text;
}

}  // namespace

std::string progressLine(std::size_t done, std::size_t total, std::uint32_t elapsedMs, const char* unit) {
  // Rounds down, so 399 of 400 fills 39 of 40 places; a total of 0 gives a full bar and no
  // division by zero.
  std::size_t filled = total && done < total ? done * kWidth / total : kWidth;
  std::string line = "[" + std::string(filled, '#') + std::string(kWidth - filled, ' ') + "] " +
                     std::to_string(done) + "/" + std::to_string(total) + " " + unit;
  if (elapsedMs < kRateAfterMs || done == 0) return line;
  double rate = done * 1000.0 / elapsedMs;
  char rateText[32];
  std::snprintf(rateText, sizeof rateText, rate < 10 ? "%.1f/s" : "%.0f/s", rate);
  line += std::string(", ") + rateText;
  // done is above 0 here, so rate is too.
  if (done < total) line += ", " + clockText((total - done) / rate) + " left";
  return line;
}

}  // namespace songlib
