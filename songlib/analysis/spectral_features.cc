#include "songlib/analysis/spectral_features.h"

#include <cmath>

namespace songlib::analysis {
namespace {

constexpr double kQuietFrameRms = 1e-4;  // -80 dBFS
constexpr double kRolloffShare = 0.85;
constexpr double kTinyPower = 1e-12;

double zeroCrossingRate(const float* samples, std::size_t n) {
  std::size_t crossings = 0;
  for (std::size_t i = 1; i < n; ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
  return static_cast<double>(crossings) / static_cast<double>(n - 1);
}

}  // namespace

double rootMeanSquare(const float* samples, std::size_t n) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += double(samples[i]) * samples[i];
  return n > 0 ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

SpectralFeatures::SpectralFeatures(int sampleRate)
    : sampleRate_(sampleRate), previous_(kBinCount), current_(kBinCount) {}

void SpectralFeatures::addFrame(const SpectrumFrame& frame) {
  addFlux(frame.magnitudes);
  if (rootMeanSquare(frame.samples, kFrameSize) < kQuietFrameRms) return;
  addShape(frame.magnitudes);
  zeroCrossing_.add(zeroCrossingRate(frame.samples, kFrameSize));
}

void SpectralFeatures::addShape(const float* magnitudes) {
  double weighted = 0, total = 0, power = 0, logPower = 0;
  // The DC bin is left out: it carries offset, not sound.
  for (std::size_t k = 1; k < kBinCount; ++k) {
    const double m = magnitudes[k];
    weighted += m * binFrequency(k, sampleRate_);
    total += m;
    power += m * m;
    logPower += std::log(m * m + kTinyPower);
  }
  const double bins = static_cast<double>(kBinCount - 1);
  centroid_.add(total > 0 ? weighted / total : 0.0);
  flatness_.add(std::exp(logPower / bins) / (power / bins + kTinyPower));
  double cumulative = 0;
  std::size_t k = 1;
  for (; k + 1 < kBinCount; ++k) {
    cumulative += double(magnitudes[k]) * magnitudes[k];
    if (cumulative >= kRolloffShare * power) break;
  }
  rolloff_.add(binFrequency(k, sampleRate_));
}

void SpectralFeatures::addFlux(const float* magnitudes) {
  // Flux between unit-length spectra: a change of shape, whatever the level.
  double norm = 0;
  for (std::size_t k = 0; k < kBinCount; ++k) norm += double(magnitudes[k]) * magnitudes[k];
  norm = std::sqrt(norm);
  const double inverse = norm > 1e-9 ? 1.0 / norm : 0.0;
  double change = 0;
  for (std::size_t k = 0; k < kBinCount; ++k) {
    current_[k] = static_cast<float>(magnitudes[k] * inverse);
    const double d = current_[k] - previous_[k];
    change += d * d;
  }
  if (havePrevious_) flux_.add(std::sqrt(change));
  previous_.swap(current_);
  havePrevious_ = true;
}

void SpectralFeatures::write(FeatureVector& features) const {
  features[kCentroidMean] = static_cast<float>(centroid_.mean());
  features[kCentroidDeviation] = static_cast<float>(centroid_.deviation());
  features[kRolloffMean] = static_cast<float>(rolloff_.mean());
  features[kRolloffDeviation] = static_cast<float>(rolloff_.deviation());
  features[kFlatnessMean] = static_cast<float>(flatness_.mean());
  features[kFlatnessDeviation] = static_cast<float>(flatness_.deviation());
  features[kFluxMean] = static_cast<float>(flux_.mean());
  features[kFluxDeviation] = static_cast<float>(flux_.deviation());
  features[kZeroCrossingMean] = static_cast<float>(zeroCrossing_.mean());
  features[kZeroCrossingDeviation] = static_cast<float>(zeroCrossing_.deviation());
}

}  // namespace songlib::analysis
