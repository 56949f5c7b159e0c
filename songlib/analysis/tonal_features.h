#pragma once

#include <array>
#include <vector>

#include "songlib/analysis/feature_vector.h"
#include "songlib/analysis/running_stats.h"
#include "songlib/analysis/spectrogram.h"

namespace songlib::analysis {

/// Pitch-class content of one song: per frame, the power of the bins between 100 Hz
/// and 5 kHz gathered into the 12 pitch classes (C first, A4 = 440 Hz) and scaled to
/// sum 1; over the song the mean of each class, the mean deviation, and how well the
/// mean profile matches a major or minor key. From every kShapeFrameStep-th frame.
class TonalFeatures {
 public:
  explicit TonalFeatures(int sampleRate);

  void addFrame(const SpectrumFrame& frame);

  /// Writes the chroma and key strength fields.
  void write(FeatureVector& features) const;

 private:
  // The bins of the range, in runs of neighbours of one pitch class.
  struct Run {
    std::size_t firstBin = 0;
    std::size_t binCount = 0;
    int pitchClass = 0;
  };
  std::vector<Run> runs_;
  std::array<RunningStats, kChromaCount> chroma_;
};

/// How well a 12-value pitch-class profile (C first) fits a key: its best
/// correlation with the 24 major and minor key profiles, -1 to 1.
double keyStrength(const std::array<double, kChromaCount>& profile);

}  // namespace songlib::analysis
