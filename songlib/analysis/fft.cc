#include "songlib/analysis/fft.h"

#include <cmath>
#include <cstring>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

namespace songlib::analysis {

/// The library's context and its buffers, aligned as its SIMD code wants them.
struct RealFft::Transform {
  AVTXContext* context = nullptr;
  av_tx_fn run = nullptr;
  float* input = nullptr;
  AVComplexFloat* bins = nullptr;

  ~Transform() {
    av_tx_uninit(&context);
    av_free(input);
    av_free(bins);
  }
};

RealFft::RealFft(std::size_t size) : size_(size) {
  auto transform = std::make_unique<Transform>();
  const float unscaled = 1.0f;
  transform->input = static_cast<float*>(av_malloc(size * sizeof(float)));
  transform->bins = static_cast<AVComplexFloat*>(av_malloc((size / 2 + 1) * sizeof(AVComplexFloat)));
  if (transform->input == nullptr || transform->bins == nullptr) return;
  if (av_tx_init(&transform->context, &transform->run, AV_TX_FLOAT_RDFT, 0, static_cast<int>(size), &unscaled,
                 0) < 0) {
    return;
  }
  transform_ = std::move(transform);
}

RealFft::~RealFft() = default;

float* RealFft::frame() {
  if (!transform_) {
    // Somewhere to write that is never transformed.
    if (spare_.size() < size_) spare_.resize(size_);
    return spare_.data();
  }
  return transform_->input;
}

void RealFft::magnitudes(float scale, float* output) {
  const std::size_t bins = size_ / 2 + 1;
  if (!transform_) {
    std::memset(output, 0, bins * sizeof(float));
    return;
  }
  transform_->run(transform_->context, transform_->bins, transform_->input, sizeof(float));
  AVComplexFloat* z = transform_->bins;
  // The DC and Nyquist bins of a real frame are real; some versions of the library
  // leave the imaginary part of the Nyquist bin unwritten.
  z[0].im = 0;
  z[bins - 1].im = 0;
  for (std::size_t k = 0; k < bins; ++k) output[k] = scale * std::sqrt(z[k].re * z[k].re + z[k].im * z[k].im);
}

}  // namespace songlib::analysis
