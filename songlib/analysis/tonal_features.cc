/*
 * Measures how a song's power spreads over the pitch classes and how key-like that spread is. The
 * constructor maps spectrum bins to pitch classes once for the sample rate, so each frame needs
 * only sums over runs of bins. Frame shares gather in running statistics, which write turns into
 * features after the last frame.
 */
#include "songlib/analysis/tonal_features.h"

#include <algorithm>
#include <cmath>

namespace songlib::analysis {
namespace {

constexpr double kLowestHz = 100;
constexpr double kHighestHz = 5000;
// Compared with a sum of squared magnitudes: a lone bin of magnitude 1e-5 just reaches it.
constexpr double kTinyPower = 1e-10;

// Listener ratings of how well each scale degree fits a major and a minor key.
constexpr std::array<double, kChromaCount> kMajorProfile = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                            2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr std::array<double, kChromaCount> kMinorProfile = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                            2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

/// Pearson correlation of the profile read from `tonic` on with the key profile.
double correlation(const std::array<double, kChromaCount>& profile,
                   const std::array<double, kChromaCount>& key, std::size_t tonic) {
  double meanA = 0, meanB = 0;
  for (std::size_t i = 0; i < kChromaCount; ++i) {
    meanA += profile[i] / kChromaCount;
    meanB += key[i] / kChromaCount;
  }
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < kChromaCount; ++i) {
    // Rotating the profile puts the tonic on the key's first degree: for tonic 9, A meets key[0].
    // The means need no rotation, as they don't depend on order.
    const double x = profile[(i + tonic) % kChromaCount] - meanA;
    const double y = key[i] - meanB;
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  // A flat profile has no variance and gives 0 instead of a division by zero.
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

}  // namespace

double keyStrength(const std::array<double, kChromaCount>& profile) {
  double strength = -1;
  for (std::size_t tonic = 0; tonic < kChromaCount; ++tonic) {
    strength = std::max({strength, correlation(profile, kMajorProfile, tonic), correlation(profile, kMinorProfile, tonic)});
  }
  return strength;
}

TonalFeatures::TonalFeatures(int sampleRate) {
  for (std::size_t k = 1; k < kBinCount; ++k) {
    const double f = binFrequency(k, sampleRate);
    if (f < kLowestHz || f > kHighestHz) continue;
    // Rounds to the nearest semitone. At 44100 Hz, bins 20 (430.7 Hz) and 21 (452.2 Hz) both give
    // 69, class 9 (A), and so share one run.
    const long midi = std::lround(69.0 + 12.0 * std::log2(f / 440.0));
    const int pitchClass = static_cast<int>(((midi % 12) + 12) % 12);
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
  // Dividing by the total makes quiet and loud frames count alike.
  for (std::size_t c = 0; c < kChromaCount; ++c) chroma_[c].add(chroma[c] / total);
}

void TonalFeatures::write(FeatureVector& features) const {
  std::array<double, kChromaCount> mean{};
  double deviation = 0;
  for (std::size_t c = 0; c < kChromaCount; ++c) {
    mean[c] = chroma_[c].mean();
    // Averages the 12 class deviations into one value.
    deviation += chroma_[c].deviation() / kChromaCount;
    features[kChromaMean + c] = static_cast<float>(mean[c]);
  }
  features[kChromaDeviation] = static_cast<float>(deviation);
  features[kKeyStrength] = static_cast<float>(keyStrength(mean));
}

}  // namespace songlib::analysis
