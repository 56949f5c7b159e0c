#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "songlib/analysis/feature_vector.h"
#include "songlib/analysis/running_stats.h"
#include "songlib/analysis/spectrogram.h"

namespace songlib::analysis {

/// Spectral contrast over the frames of one song: per octave band (below 200 Hz,
/// 200-400, ... 3.2-6.4 kHz, above 6.4 kHz), how far in dB the strongest bins of a
/// frame rise above its weakest (the mean power of the top and of the bottom 2 % of
/// the band's bins, at least one each). Clear tones and beats over quiet gaps give a
/// high contrast, dense noise a low one. From every kShapeFrameStep-th frame; frames
/// quieter than -80 dBFS are left out.
class ContrastFeatures {
 public:
  explicit ContrastFeatures(int sampleRate);

  void addFrame(const SpectrumFrame& frame);

  /// Writes the contrast mean and deviation fields of each band.
  void write(FeatureVector& features) const;

 private:
  struct Band {
    std::size_t firstBin = 0;
    std::size_t binCount = 0;
    std::size_t extremeCount = 0;  // bins averaged at the top and at the bottom
  };
  std::vector<Band> bands_;
  std::array<RunningStats, kContrastBandCount> contrast_;
};

}  // namespace songlib::analysis
