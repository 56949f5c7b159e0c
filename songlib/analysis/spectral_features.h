#pragma once

#include <vector>

#include "songlib/analysis/feature_vector.h"
#include "songlib/analysis/running_stats.h"
#include "songlib/analysis/spectrogram.h"

namespace songlib::analysis {

/// Spectral shape over the frames of one song: the deviation of the centroid, the
/// mean and deviation of flatness and of flux, and the low-energy share (frames below
/// the mean frame RMS; it keeps 4 bytes a frame). Frames quieter than -80 dBFS count
/// only for the flux and the low-energy share (their shape is noise, not the song's
/// sound); the shape comes from every kShapeFrameStep-th frame.
class SpectralFeatures {
 public:
  explicit SpectralFeatures(int sampleRate);

  void addFrame(const SpectrumFrame& frame);

  /// Writes the centroid, flatness, flux and low-energy fields.
  void write(FeatureVector& features) const;

 private:
  void addShape(const float* magnitudes);
  void addFlux(const float* magnitudes);
  double lowEnergyShare() const;

  std::vector<float> frequency_;  // of each bin, Hz
  RunningStats centroid_;
  RunningStats flatness_;
  RunningStats flux_;
  std::vector<float> previous_;  // last frame's magnitudes scaled to unit length
  std::vector<float> current_;
  std::vector<float> power_;
  bool havePrevious_ = false;
  std::vector<float> frameRms_;
  double rmsSum_ = 0;
};

/// Root mean square of n samples.
double rootMeanSquare(const float* samples, std::size_t n);

/// Spectral flatness of n powers: geometric over arithmetic mean, each power raised
/// by floor first so that empty bins do not make it 0. 1 for white noise, near 0 for a
/// pure tone.
double flatness(const float* powers, std::size_t n, double floor);

}  // namespace songlib::analysis
