/*
 * Checks analyseRhythm on synthetic envelopes whose onset rate and tempo, if they have one, are
 * known beforehand. Each test passes the same envelope as onsets and as beats, then compares the
 * returned fields.
 */
#include "songlib/analysis/rhythm.h"

#include <gtest/gtest.h>

#include <cmath>

namespace songlib::analysis {
namespace {

constexpr double kRate = 22050.0 / 512;

/// An envelope of `seconds` with a pulse of height 10 every 60/bpm seconds, placed on
/// the nearest frame as a real onset envelope would be.
std::vector<float> pulses(double bpm, double seconds) {
  std::vector<float> envelope(static_cast<std::size_t>(seconds * kRate), 0.0f);
  for (double t = 0.3; t < seconds; t += 60.0 / bpm) {
    const auto frame = static_cast<std::size_t>(std::lround(t * kRate));
    if (frame < envelope.size()) envelope[frame] = 10.0f;
  }
  return envelope;
}

TEST(RhythmTest, TempoOfAPulseTrainWithinOnePercent) {
  for (double bpm : {60.0, 90.0, 100.0, 120.0, 137.0, 150.0}) {
    const RhythmFeatures rhythm = analyseRhythm(pulses(bpm, 30), pulses(bpm, 30), kRate);
    // At 120 BPM the period is 21.53 frames; a whole lag of 22 would read 117.5 BPM, so 1 % needs
    // the refined period.
    EXPECT_NEAR(rhythm.tempoBpm, bpm, 0.01 * bpm) << bpm << " BPM";
    EXPECT_GT(rhythm.pulseClarity, 0.5) << bpm << " BPM";
    EXPECT_NEAR(rhythm.onsetRate, bpm / 60, 0.1) << bpm << " BPM";
  }
}

TEST(RhythmTest, FlatEnvelopeHasNoPulseAndNoOnsets) {
  // About 46 s, long enough to be analysed: 0.2 lies under the 1 dB onset floor, and subtracting
  // the mean leaves zeros.
  const RhythmFeatures rhythm = analyseRhythm(std::vector<float>(2000, 0.2f), std::vector<float>(2000, 0.2f), kRate);
  EXPECT_EQ(rhythm.pulseClarity, 0.0);
  EXPECT_EQ(rhythm.onsetRate, 0.0);
}

TEST(RhythmTest, EnvelopeShorterThanFourSecondsGivesZeros) {
  // 3 s gives 129 frames, short of the 172.3 required, so even clear pulses are not counted as
  // onsets.
  const RhythmFeatures rhythm = analyseRhythm(pulses(120, 3), pulses(120, 3), kRate);
  EXPECT_EQ(rhythm.tempoBpm, 0.0);
  EXPECT_EQ(rhythm.onsetRate, 0.0);
}

}  // namespace
}  // namespace songlib::analysis
