#include "songlib/analysis/fft.h"

#include <cmath>

namespace songlib::analysis {
namespace {

constexpr double kPi = 3.14159265358979323846;

std::complex<float> unitRoot(double turns) {
  return {static_cast<float>(std::cos(-2.0 * kPi * turns)),
          static_cast<float>(std::sin(-2.0 * kPi * turns))};
}

}  // namespace

RealFft::RealFft(std::size_t size)
    : size_(size), half_(size / 2), bitReversed_(size / 2), work_(size / 2), bins_(size / 2 + 1) {
  std::size_t bits = 0;
  while ((std::size_t{1} << bits) < half_) ++bits;
  for (std::size_t i = 0; i < half_; ++i) {
    std::size_t reversed = 0;
    for (std::size_t b = 0; b < bits; ++b) reversed |= ((i >> b) & 1) << (bits - 1 - b);
    bitReversed_[i] = reversed;
  }
  for (std::size_t j = 0; j < half_ / 2; ++j) twiddles_.push_back(unitRoot(double(j) / half_));
  for (std::size_t k = 0; k <= half_; ++k) realTwiddles_.push_back(unitRoot(double(k) / size_));
}

void RealFft::complexTransform() {
  for (std::size_t i = 0; i < half_; ++i) {
    if (bitReversed_[i] > i) std::swap(work_[i], work_[bitReversed_[i]]);
  }
  for (std::size_t length = 2; length <= half_; length *= 2) {
    const std::size_t step = half_ / length;
    const std::size_t middle = length / 2;
    for (std::size_t start = 0; start < half_; start += length) {
      for (std::size_t j = 0; j < middle; ++j) {
        const std::complex<float> odd = work_[start + j + middle] * twiddles_[j * step];
        work_[start + j + middle] = work_[start + j] - odd;
        work_[start + j] += odd;
      }
    }
  }
}

void RealFft::transform(const float* input, std::complex<float>* output) {
  // Even samples as real parts, odd samples as imaginary parts: one complex transform
  // of half the length, then split into the spectra of the two halves.
  for (std::size_t n = 0; n < half_; ++n) work_[n] = {input[2 * n], input[2 * n + 1]};
  complexTransform();
  for (std::size_t k = 0; k <= half_; ++k) {
    const std::complex<float> z = work_[k % half_];
    const std::complex<float> mirrored = std::conj(work_[(half_ - k) % half_]);
    const std::complex<float> even = 0.5f * (z + mirrored);
    const std::complex<float> odd = std::complex<float>(0.0f, -0.5f) * (z - mirrored);
    output[k] = even + realTwiddles_[k] * odd;
  }
}

void RealFft::magnitudes(const float* input, float scale, float* output) {
  transform(input, bins_.data());
  for (std::size_t k = 0; k <= half_; ++k) output[k] = scale * std::abs(bins_[k]);
}

}  // namespace songlib::analysis
