#include "songlib/analysis/spectral_features.h"

#include <algorithm>
#include <cmath>

namespace songlib::analysis {
namespace {

constexpr double kQuietFrameRms = 1e-4;  // -80 dBFS
constexpr double kTinyPower = 1e-12;

// Powers multiplied in runs of this many before one logarithm: with the floor and
// powers below about 4 the product stays inside the range of a double.
constexpr std::size_t kLogRun = 16;
constexpr double kLn2 = 0.69314718055994530942;

}  // namespace

double rootMeanSquare(const float* samples, std::size_t n) {
  float sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += samples[i] * samples[i];
  return n > 0 ? std::sqrt(double(sum) / static_cast<double>(n)) : 0.0;
}

double flatness(const float* powers, std::size_t n, double floor) {
  // The product of all powers as a mantissa and a power of two, so that a frame
  // takes one logarithm. Hex float literals: exact powers of two.
  double mantissa = 1, sum = 0;
  long exponent = 0;
  for (std::size_t start = 0; start < n; start += kLogRun) {
    const std::size_t end = std::min(n, start + kLogRun);
    double product = 1;
    if (end - start == kLogRun) {
      // A whole run: a fixed count, which the compiler unrolls into vector registers.
      for (std::size_t i = 0; i < kLogRun; ++i) {
        product *= powers[start + i] + floor;
        sum += powers[start + i] + floor;
      }
    } else {
      for (std::size_t i = start; i < end; ++i) {
        product *= powers[i] + floor;
        sum += powers[i] + floor;
      }
    }
    // Brought back to [0.5, 1) (exactly) only when it strays far from 1: a run's
    // product lies within 2^-640 and 2^130.
    mantissa *= product;
    if (mantissa < 0x1p-300 || mantissa > 0x1p300) {
      int e = 0;
      mantissa = std::frexp(mantissa, &e);
      exponent += e;
    }
  }
  int e = 0;
  mantissa = std::frexp(mantissa, &e);
  const double logSum = std::log(mantissa) + double(exponent + e) * kLn2;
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
}

void SpectralFeatures::addShape(const float* magnitudes) {
  float weighted = 0, total = 0;
  // The DC bin is left out: it carries offset, not sound.
  for (std::size_t k = 1; k < kBinCount; ++k) {
    const float m = magnitudes[k];
    weighted += m * frequency_[k];
    total += m;
    power_[k] = m * m;
  }
  centroid_.add(total > 0 ? double(weighted) / total : 0.0);
  flatness_.add(flatness(power_.data() + 1, kBinCount - 1, kTinyPower));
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
  features[kCentroidDeviation] = static_cast<float>(centroid_.deviation());
  features[kFlatnessMean] = static_cast<float>(flatness_.mean());
  features[kFlatnessDeviation] = static_cast<float>(flatness_.deviation());
  features[kFluxMean] = static_cast<float>(flux_.mean());
  features[kFluxDeviation] = static_cast<float>(flux_.deviation());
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
