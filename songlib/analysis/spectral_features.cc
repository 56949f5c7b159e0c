#include "songlib/analysis/spectral_features.h"

#include <cmath>

namespace songlib::analysis {
namespace {

constexpr double kQuietFrameRms = 1e-4;  // -80 dBFS
constexpr double kRolloffShare = 0.85;
constexpr double kTinyPower = 1e-12;

// Powers multiplied in runs of this many before one logarithm: with the floor and
// powers below about 4 the product stays inside the range of a double.
constexpr std::size_t kLogRun = 16;

double zeroCrossingRate(const float* samples, std::size_t n) {
  std::size_t crossings = 0;
  for (std::size_t i = 1; i < n; ++i) crossings += (samples[i - 1] < 0) != (samples[i] < 0);
  return static_cast<double>(crossings) / static_cast<double>(n - 1);
}

}  // namespace

double rootMeanSquare(const float* samples, std::size_t n) {
  float sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += samples[i] * samples[i];
  return n > 0 ? std::sqrt(double(sum) / static_cast<double>(n)) : 0.0;
}

double flatness(const float* powers, std::size_t n, double floor) {
  double logSum = 0, sum = 0;
  for (std::size_t start = 0; start < n; start += kLogRun) {
    double product = 1;
    for (std::size_t i = start; i < n && i < start + kLogRun; ++i) {
      product *= powers[i] + floor;
      sum += powers[i] + floor;
    }
    logSum += std::log(product);
  }
  return sum > 0 ? std::exp(logSum / double(n)) / (sum / double(n)) : 0.0;
}

SpectralFeatures::SpectralFeatures(int sampleRate)
    : previous_(kBinCount), current_(kBinCount), power_(kBinCount) {
  for (std::size_t k = 0; k < kBinCount; ++k) {
    frequency_.push_back(static_cast<float>(binFrequency(k, sampleRate)));
  }
}

void SpectralFeatures::addFrame(const SpectrumFrame& frame) {
  addFlux(frame.magnitudes);
  const double rms = frame.rms;
  frameRms_.push_back(static_cast<float>(rms));
  rmsSum_ += rms;
  if (frame.index % kShapeFrameStep != 0 || rms < kQuietFrameRms) return;
  addShape(frame.magnitudes);
  zeroCrossing_.add(zeroCrossingRate(frame.samples, kFrameSize));
}

void SpectralFeatures::addShape(const float* magnitudes) {
  float weighted = 0, total = 0, power = 0;
  // The DC bin is left out: it carries offset, not sound.
  for (std::size_t k = 1; k < kBinCount; ++k) {
    const float m = magnitudes[k];
    weighted += m * frequency_[k];
    total += m;
    power_[k] = m * m;
    power += power_[k];
  }
  centroid_.add(total > 0 ? double(weighted) / total : 0.0);
  flatness_.add(flatness(power_.data() + 1, kBinCount - 1, kTinyPower));
  float cumulative = 0;
  std::size_t k = 1;
  for (; k + 1 < kBinCount; ++k) {
    cumulative += power_[k];
    if (cumulative >= float(kRolloffShare) * power) break;
  }
  rolloff_.add(frequency_[k]);
}

void SpectralFeatures::addFlux(const float* magnitudes) {
  // Flux between unit-length spectra: a change of shape, whatever the level.
  float norm = 0;
  for (std::size_t k = 0; k < kBinCount; ++k) norm += magnitudes[k] * magnitudes[k];
  norm = std::sqrt(norm);
  const float inverse = norm > 1e-9f ? 1.0f / norm : 0.0f;
  float change = 0;
  for (std::size_t k = 0; k < kBinCount; ++k) {
    current_[k] = magnitudes[k] * inverse;
    const float d = current_[k] - previous_[k];
    change += d * d;
  }
  if (havePrevious_) flux_.add(std::sqrt(double(change)));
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
  features[kLowEnergyShare] = static_cast<float>(lowEnergyShare());
}

double SpectralFeatures::lowEnergyShare() const {
  if (frameRms_.empty()) return 0;
  const double mean = rmsSum_ / double(frameRms_.size());
  std::size_t low = 0;
  for (float rms : frameRms_) low += rms < mean;
  return double(low) / double(frameRms_.size());
}

}  // namespace songlib::analysis
