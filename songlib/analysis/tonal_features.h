#pragma once

#include <array>
#include <vector>

#include "songlib/analysis/feature_vector.h"
#include "songlib/analysis/running_stats.h"
#include "songlib/analysis/spectrogram.h"

namespace songlib::analysis {

/// Pitch-class content of one song: per frame, the power of the bins between 100 Hz
/// and 5 kHz gathered into the 12 pitch classes (C first, A4 = 440 Hz) and scaled to
/// sum 1; over the song the mean of each class, the mean deviation, the entropy of the
/// mean profile, and how well the profile matches a major or minor key. From every
/// kShapeFrameStep-th frame.
class TonalFeatures {
 public:
  explicit TonalFeatures(int sampleRate);

  void addFrame(const SpectrumFrame& frame);

  /// Writes the chroma, key strength and key mode fields.
  void write(FeatureVector& features) const;

 private:
  std::size_t firstBin_ = 0;  // bins firstBin_ .. lastBin_ lie in the range
  std::size_t lastBin_ = 0;
  std::vector<int> pitchClassOfBin_;  // of each bin in the range, from firstBin_
  std::array<RunningStats, kChromaCount> chroma_;
};

struct KeyMatch {
  /// Best correlation of the profile with the 24 major and minor key profiles, -1 to 1.
  double strength = 0;
  /// Best major correlation minus best minor correlation.
  double mode = 0;
};

/// How well a 12-value pitch-class profile (C first) fits a key.
KeyMatch matchKey(const std::array<double, kChromaCount>& profile);

}  // namespace songlib::analysis
