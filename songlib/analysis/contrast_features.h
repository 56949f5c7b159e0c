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
  /// 2 % of the widest band, 6.4 kHz to 11 kHz at the analysis rate, is 9 bins.
  static constexpr std::size_t kMaxExtremes = 16;

  /// Finds the n largest or smallest of count powers (n fixed by the function), best
  /// first.
  using Select = void (*)(const float* powers, std::size_t count, float* best);
  struct Selection {
    Select largest = nullptr;
    Select smallest = nullptr;
  };

  explicit ContrastFeatures(int sampleRate);

  void addFrame(const SpectrumFrame& frame);

  /// Writes the mean contrast of each band.
  void write(FeatureVector& features) const;

 private:
  struct Band {
    std::size_t firstBin = 0;
    std::size_t binCount = 0;
    std::size_t extremeCount = 0;  // bins averaged at the top and at the bottom
    Selection selection;           // of that many
  };
  void extremes(const float* magnitudes, const Band& band, double* peak, double* valley);

  std::vector<Band> bands_;
  std::array<RunningStats, kContrastBandCount> contrast_;
  std::vector<float> power_;  // of one band's bins
};

}  // namespace songlib::analysis
