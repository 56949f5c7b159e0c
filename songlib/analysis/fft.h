#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace songlib::analysis {

/// Radix-2 fast Fourier transform of real frames of one power-of-two length, computed
/// as a complex transform of half the length. Tables are built in the constructor.
/// Not thread-safe (it keeps scratch space): use one object per thread.
class RealFft {
 public:
  /// size: a power of two, at least 4.
  explicit RealFft(std::size_t size);

  std::size_t size() const { return size_; }

  /// The first size/2+1 bins of the discrete Fourier transform of input (size values,
  /// unscaled: a bin holds the plain sum over n of x[n]·e^(-2πi·k·n/size)).
  void transform(const float* input, std::complex<float>* output);

  /// The magnitudes of the size/2+1 bins of transform(), scaled by `scale`.
  void magnitudes(const float* input, float scale, float* output);

 private:
  void complexTransform();

  std::size_t size_;
  std::size_t half_;
  std::vector<std::size_t> bitReversed_;
  std::vector<std::complex<float>> twiddles_;      // e^(-2πi·j/half), j < half/2
  std::vector<std::complex<float>> realTwiddles_;  // e^(-2πi·k/size), k <= half
  std::vector<std::complex<float>> work_;
  std::vector<std::complex<float>> bins_;
};

}  // namespace songlib::analysis
