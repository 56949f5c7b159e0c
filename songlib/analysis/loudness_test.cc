#include "songlib/analysis/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace songlib::analysis {
namespace {

constexpr int kRate = 22050;

/// A 1 kHz sine of the amplitude for each second in turn.
std::vector<float> sineSeconds(const std::vector<double>& amplitudes) {
  std::vector<float> samples;
  for (double amplitude : amplitudes) {
    for (int n = 0; n < kRate; ++n) {
      samples.push_back(float(amplitude * std::sin(2 * 3.14159265358979323846 * 1000 * double(samples.size()) / kRate)));
    }
  }
  return samples;
}

std::vector<double> repeated(double amplitude, int seconds) { return std::vector<double>(seconds, amplitude); }

TEST(LoudnessTest, LevelsAndRangesOfKnownSignals) {
  std::vector<double> twoLevels = repeated(0.1, 20);
  for (double a : repeated(0.1 / std::sqrt(10.0), 20)) twoLevels.push_back(a);  // 10 dB lower
  const struct {
    const char* name;
    std::vector<float> samples;
    double lufs;
    double rangeLu;
  } cases[] = {
      // A 1 kHz sine peaking at -20 dBFS reads -23.01 LUFS on one channel: its mean
      // square is 3.01 dB below its peak, and the weighting's gain at 1 kHz makes up
      // for the standard's -0.691.
      {"steady -20 dBFS", sineSeconds(repeated(0.1, 12)), -23.01, 0.0},
      {"steady -8 dBFS", sineSeconds(repeated(0.4, 12)), -10.97, 0.0},
      // Half the time 10 dB quieter: the range spans both levels; the integrated
      // level keeps the louder half and the quieter one within 10 LU.
      {"two levels", sineSeconds(twoLevels), -23.01 + 10 * std::log10(1.1 / 2), 10.0},
  };
  for (const auto& c : cases) {
    const LoudnessMeasure measure = measureLoudness(c.samples, kRate);
    ASSERT_TRUE(measure.ok) << c.name;
    EXPECT_NEAR(measure.integratedLufs, c.lufs, 0.05) << c.name;
    EXPECT_NEAR(measure.rangeLu, c.rangeLu, 0.2) << c.name;
  }
}

TEST(LoudnessTest, SilenceAndSoundBelowTheGateHaveNoLoudness) {
  for (const std::vector<float>& samples :
       {std::vector<float>(5 * kRate, 0.0f), sineSeconds(repeated(0.0001, 5)), sineSeconds({})}) {
    const LoudnessMeasure measure = measureLoudness(samples, kRate);
    EXPECT_TRUE(measure.ok);
    EXPECT_TRUE(std::isinf(measure.integratedLufs) && measure.integratedLufs < 0) << measure.integratedLufs;
    EXPECT_EQ(measure.rangeLu, 0.0);
  }
}

}  // namespace
}  // namespace songlib::analysis
