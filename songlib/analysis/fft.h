#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace songlib::analysis {

/// Magnitude spectrum of real frames of one length, by libavutil's complex transform
/// (av_tx) of half the length, split into the real transform's bins. Not thread-safe
/// (it keeps its own buffers): one object per thread.
class RealFft {
 public:
  /// size: a power of two, at least 16.
  explicit RealFft(std::size_t size);
  ~RealFft();
  RealFft(const RealFft&) = delete;
  RealFft& operator=(const RealFft&) = delete;

  std::size_t size() const { return size_; }

  /// False when the library could not set up the transform (out of memory, or a size
  /// it does not support); magnitudes() then gives zeros.
  bool ok() const { return transform_ != nullptr; }

  /// The buffer of size values that magnitudes() transforms: fill it first. Its
  /// content is undefined afterwards (the library uses it as scratch space).
  float* frame();

  /// The magnitudes of the size/2+1 bins of the discrete Fourier transform of frame()
  /// (bin k is |sum over n of x[n]·e^(-2πi·k·n/size)|), times scale.
  void magnitudes(float scale, float* output);

 private:
  struct Transform;
  std::size_t size_;
  std::unique_ptr<Transform> transform_;
  std::vector<float> spare_;
};

}  // namespace songlib::analysis
