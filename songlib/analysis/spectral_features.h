#pragma once

#include <vector>

#include "songlib/analysis/feature_vector.h"
#include "songlib/analysis/running_stats.h"
#include "songlib/analysis/spectrogram.h"

namespace songlib::analysis {

/// Spectral shape over the frames of one song: centroid, 85 % rolloff, flatness,
/// flux and zero-crossing rate, each as mean and deviation. Frames quieter than
/// -80 dBFS count only for the flux (their shape is noise, not the song's sound).
class SpectralFeatures {
 public:
  explicit SpectralFeatures(int sampleRate);

  void addFrame(const SpectrumFrame& frame);

  /// Writes the centroid, rolloff, flatness, flux and zero-crossing fields.
  void write(FeatureVector& features) const;

 private:
  void addShape(const float* magnitudes);
  void addFlux(const float* magnitudes);

  int sampleRate_;
  RunningStats centroid_;
  RunningStats rolloff_;
  RunningStats flatness_;
  RunningStats flux_;
  RunningStats zeroCrossing_;
  std::vector<float> previous_;  // last frame's magnitudes scaled to unit length
  std::vector<float> current_;
  bool havePrevious_ = false;
};

/// Root mean square of n samples.
double rootMeanSquare(const float* samples, std::size_t n);

}  // namespace songlib::analysis
