/*
 * Measures how a song's spectral power spreads over the twelve pitch classes. The constructor
 * groups the bins between 100 and 5000 Hz into runs of one class; addFrame sums power over those
 * runs and feeds the running statistics, and write turns them into means, one averaged deviation
 * and a key strength.
 */
#include "songlib/analysis/tonal_features.h"

#include <algorithm>
#include <cmath>

#include "songlib/analysis/musical_key.h"

namespace songlib::analysis {
namespace {

constexpr double kLowestHz = 100;
constexpr double kHighestHz = 5000;
constexpr double kTinyPower = 1e-10;

}  // namespace

double keyStrength(const std::array<double, kChromaCount>& profile) { return bestKey(profile).strength; }

TonalFeatures::TonalFeatures(int sampleRate) {
  for (std::size_t k = 1; k < kBinCount; ++k) {
    const double f = binFrequency(k, sampleRate);
    if (f < kLowestHz || f > kHighestHz) continue;
    // The nearest semitone, with 440 Hz at 69: 69 % 12 = 9, which is A counted from C.
    const long midi = std::lround(69.0 + 12.0 * std::log2(f / 440.0));
    const int pitchClass = static_cast<int>(((midi % 12) + 12) % 12);
    // A new run starts with no bins because the next line counts k for new and continuing runs
    // alike.
    if (runs_.empty() || runs_.back().pitchClass != pitchClass) runs_.push_back({k, 0, pitchClass});
    ++runs_.back().binCount;
  }
}

void TonalFeatures::addFrame(const SpectrumFrame& frame) {
  if (frame.index % kShapeFrameStep != 0) return;
  std::array<double, kChromaCount> chroma{};
  double total = 0;
  for (const Run& run : runs_) {
    const float* m = frame.magnitudes + run.firstBin;
    double sum = 0;
    for (std::size_t i = 0; i < run.binCount; ++i) sum += double(m[i]) * m[i];
    chroma[run.pitchClass] += sum;
    total += sum;
  }
  // Frames without pitched content would only pull every class towards zero.
  if (total < kTinyPower) return;
  // Dividing by the total makes the shares add up to 1, so a loud frame counts no more than a soft
  // one.
  for (std::size_t c = 0; c < kChromaCount; ++c) chroma_[c].add(chroma[c] / total);
}

void TonalFeatures::write(FeatureVector& features) const {
  std::array<double, kChromaCount> mean{};
  double deviation = 0;
  for (std::size_t c = 0; c < kChromaCount; ++c) {
    mean[c] = chroma_[c].mean();
    deviation += chroma_[c].deviation() / kChromaCount;
    features[kChromaMean + c] = static_cast<float>(mean[c]);
  }
  features[kChromaDeviation] = static_cast<float>(deviation);
  // With no frames counted the means are all 0, and so is the key strength.
  features[kKeyStrength] = static_cast<float>(keyStrength(mean));
}

}  // namespace songlib::analysis
