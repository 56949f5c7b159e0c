#include "songlib/analysis/loudness.h"

#include <gtest/gtest.h>

#include <algorithm>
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

/// The meter's reading of the channels of roles, given planes in blocks of
/// blockFrames frames.
LoudnessMeasure measureChannels(const std::vector<SpeakerRole>& roles, const std::vector<std::vector<float>>& planes,
                                std::size_t blockFrames) {
  LoudnessMeter meter(kRate, roles);
  const std::size_t frames = planes.front().size();
  for (std::size_t at = 0; at < frames; at += blockFrames) {
    std::vector<const float*> pointers;
    for (const auto& plane : planes) pointers.push_back(plane.data() + at);
    meter.add(pointers.data(), std::min(blockFrames, frames - at));
  }
  return meter.measure();
}

TEST(LoudnessTest, ChannelsAddTheirWeightedPower) {
  using R = SpeakerRole;
  const std::vector<float> tone = sineSeconds(repeated(0.1, 12));  // -23.01 LUFS alone
  const std::vector<float> silence(tone.size(), 0.0f);
  const struct {
    const char* name;
    std::vector<SpeakerRole> roles;
    std::vector<std::vector<float>> planes;
    double lufs;
  } cases[] = {
      // Two front channels of the same power read 3 dB above one, not the level of
      // their average.
      {"stereo, the tone in both", {R::front, R::front}, {tone, tone}, -23.01 + 3.01},
      {"stereo, the tone left only", {R::front, R::front}, {tone, silence}, -23.01},
      // Surround channels weigh 1.41 (+1.49 dB); the LFE not at all.
      {"5.1, the tone in one surround", {R::front, R::front, R::front, R::lowFrequency, R::surround, R::surround},
       {silence, silence, silence, silence, tone, silence}, -23.01 + 1.49},
      {"5.1, the tone everywhere",
       {R::front, R::front, R::front, R::lowFrequency, R::surround, R::surround},
       {tone, tone, tone, tone, tone, tone}, -23.01 + 10 * std::log10(3 + 2 * 1.41)},
  };
  for (const auto& c : cases) {
    for (std::size_t block : {std::size_t{1000}, std::size_t{4096}}) {
      const LoudnessMeasure measure = measureChannels(c.roles, c.planes, block);
      ASSERT_TRUE(measure.ok) << c.name;
      EXPECT_NEAR(measure.integratedLufs, c.lufs, 0.05) << c.name << ", blocks of " << block;
    }
  }
  const LoudnessMeasure lfeOnly = measureChannels(
      {R::front, R::front, R::front, R::lowFrequency}, {silence, silence, silence, tone}, 4096);
  EXPECT_TRUE(std::isinf(lfeOnly.integratedLufs) && lfeOnly.integratedLufs < 0) << lfeOnly.integratedLufs;
}

TEST(LoudnessTest, ARestartWithOtherChannelsKeepsWhatWasMeasured) {
  // Ten seconds of stereo at -20.00 LUFS, then ten of mono at -23.01 LUFS (as a
  // chained stream may change): the integrated level of both halves together.
  const std::vector<float> tone = sineSeconds(repeated(0.1, 10));
  LoudnessMeter meter(kRate, {SpeakerRole::front, SpeakerRole::front});
  const float* stereo[] = {tone.data(), tone.data()};
  meter.add(stereo, tone.size());
  EXPECT_FALSE(meter.measures(kRate, {SpeakerRole::front}));
  meter.restart(kRate, {SpeakerRole::front});
  meter.add(tone.data(), tone.size());
  const double halves = (std::pow(10.0, (-20.0 + 0.691) / 10) + std::pow(10.0, (-23.01 + 0.691) / 10)) / 2;
  EXPECT_NEAR(meter.measure().integratedLufs, -0.691 + 10 * std::log10(halves), 0.05);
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
