#include "songlib/analysis/contrast_features.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace songlib::analysis {
namespace {

constexpr double kLowestEdgeHz = 200;  // each next band edge an octave higher
constexpr double kExtremeShare = 0.02;
constexpr double kQuietFrameRms = 1e-4;  // -80 dBFS
constexpr double kTinyPower = 1e-10;
// 2 % of the widest band, 6.4 kHz to 11 kHz at the analysis rate, is 9 bins.
constexpr std::size_t kMaxExtremes = 16;

/// The means of the n largest and of the n smallest of count powers (n at most
/// kMaxExtremes), in one pass: each value is held against the weakest of the top
/// and the strongest of the bottom so far, and only the rare one that passes is
/// sorted in.
void extremes(const float* magnitudes, std::size_t count, std::size_t n, double* peak, double* valley) {
  float top[kMaxExtremes], bottom[kMaxExtremes];
  std::fill(top, top + n, -1.0f);
  std::fill(bottom, bottom + n, std::numeric_limits<float>::infinity());
  for (std::size_t i = 0; i < count; ++i) {
    const float p = magnitudes[i] * magnitudes[i];
    if (p > top[n - 1]) {
      std::size_t at = n - 1;
      for (; at > 0 && top[at - 1] < p; --at) top[at] = top[at - 1];
      top[at] = p;
    }
    if (p < bottom[n - 1]) {
      std::size_t at = n - 1;
      for (; at > 0 && bottom[at - 1] > p; --at) bottom[at] = bottom[at - 1];
      bottom[at] = p;
    }
  }
  double topSum = 0, bottomSum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    topSum += top[i];
    bottomSum += bottom[i];
  }
  *peak = topSum / double(n);
  *valley = bottomSum / double(n);
}

}  // namespace

ContrastFeatures::ContrastFeatures(int sampleRate) {
  std::size_t bin = 1;  // the DC bin carries offset, not sound
  double edge = kLowestEdgeHz;
  for (std::size_t b = 0; b < kContrastBandCount; ++b) {
    Band band;
    band.firstBin = bin;
    const bool last = b + 1 == kContrastBandCount;
    while (bin < kBinCount && (last || binFrequency(bin, sampleRate) < edge)) ++bin;
    band.binCount = bin - band.firstBin;
    band.extremeCount = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::lround(kExtremeShare * double(band.binCount))), 1, kMaxExtremes);
    bands_.push_back(band);
    edge *= 2;
  }
}

void ContrastFeatures::addFrame(const SpectrumFrame& frame) {
  if (frame.index % kShapeFrameStep != 0 || frame.rms < kQuietFrameRms) return;
  for (std::size_t b = 0; b < bands_.size(); ++b) {
    const Band& band = bands_[b];
    if (band.binCount == 0) continue;
    double peak = 0, valley = 0;
    extremes(frame.magnitudes + band.firstBin, band.binCount, std::min(band.extremeCount, band.binCount), &peak,
             &valley);
    contrast_[b].add(10 * std::log10((peak + kTinyPower) / (valley + kTinyPower)));
  }
}

void ContrastFeatures::write(FeatureVector& features) const {
  for (std::size_t b = 0; b < kContrastBandCount; ++b) {
    features[kContrastMean + b] = static_cast<float>(contrast_[b].mean());
    features[kContrastDeviation + b] = static_cast<float>(contrast_[b].deviation());
  }
}

}  // namespace songlib::analysis
