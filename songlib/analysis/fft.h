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
  void complexTransform(const float* input);
  /// One radix-2 stage merging sub-transforms of length/2 into length.
  void singleStage(std::size_t length);
  /// The stages of length and 2·length in one pass.
  void combinedStages(std::size_t length);
  /// Where the twiddles of the stage of this length start: after those of the
  /// stages 2, 4, ..., length/2, which hold 1 + 2 + ... + length/4 values.
  static std::size_t twiddleOffset(std::size_t length) { return length / 2 - 1; }
  /// Splits the half-length transform into bin k of the real transform.
  void realBin(std::size_t k, float& re, float& im) const;

  std::size_t size_;
  std::size_t half_;
  std::vector<std::size_t> bitReversed_;
  // Twiddles e^(-2πi·j/length) of every stage, stage after stage, each stage's run
  // contiguous so the butterflies read them in order.
  std::vector<float> stageCos_;
  std::vector<float> stageSin_;
  std::vector<float> realCos_;  // e^(-2πi·k/size), k <= half
  std::vector<float> realSin_;
  std::vector<float> re_;
  std::vector<float> im_;
};

}  // namespace songlib::analysis
