#include "songlib/analysis/fft.h"

#include <cmath>
#include <cstring>

#include "songlib/analysis/ffmpeg_api.h"

namespace songlib::analysis {
namespace {

constexpr double kPi = 3.14159265358979323846;

}  // namespace

/// The library's complex transform of half the length, its buffers (aligned as its
/// SIMD code wants them) and the twiddles that split its result into the real
/// transform. The library's own real transform finishes with a plain loop that
/// costs as much as the complex transform itself; this split vectorises.
struct RealFft::Transform {
  explicit Transform(const FfmpegApi& library) : av(library) {}
  const FfmpegApi& av;
  AVTXContext* context = nullptr;
  av_tx_fn run = nullptr;
  float* input = nullptr;  // size values, read as size/2 complex: even samples real, odd imaginary
  AVComplexFloat* half = nullptr;
  std::vector<float> cosines;  // e^(-2πi·k/size), k < size/2
  std::vector<float> sines;
  std::vector<float> re;  // the complex result as two plain arrays, which the split
  std::vector<float> im;  // loop reads forwards and backwards in vector registers

  ~Transform() {
    av.av_tx_uninit(&context);
    av.av_free(input);
    av.av_free(half);
  }
};

RealFft::RealFft(std::size_t size) : size_(size) {
  // Without the library there is no transform: ok() says so.
  const FfmpegApi* library = ffmpegApi(nullptr);
  if (library == nullptr) return;
  auto transform = std::make_unique<Transform>(*library);
  const std::size_t half = size / 2;
  const float unscaled = 1.0f;
  transform->input = static_cast<float*>(transform->av.av_malloc(size * sizeof(float)));
  transform->half = static_cast<AVComplexFloat*>(transform->av.av_malloc(half * sizeof(AVComplexFloat)));
  if (transform->input == nullptr || transform->half == nullptr) return;
  const int code =
      transform->av.av_tx_init(&transform->context, &transform->run, AV_TX_FLOAT_FFT, 0, static_cast<int>(half), &unscaled, 0);
  if (code < 0) return;
  transform->re.resize(half);
  transform->im.resize(half);
  for (std::size_t k = 0; k < half; ++k) {
    transform->cosines.push_back(static_cast<float>(std::cos(-2.0 * kPi * double(k) / double(size))));
    transform->sines.push_back(static_cast<float>(std::sin(-2.0 * kPi * double(k) / double(size))));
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
  const std::size_t half = size_ / 2;
  if (!transform_) {
    std::memset(output, 0, (half + 1) * sizeof(float));
    return;
  }
  transform_->run(transform_->context, transform_->half, transform_->input, sizeof(AVComplexFloat));
  const AVComplexFloat* z = transform_->half;
  float* __restrict zr = transform_->re.data();
  float* __restrict zi = transform_->im.data();
  for (std::size_t k = 0; k < half; ++k) {
    zr[k] = z[k].re;
    zi[k] = z[k].im;
  }
  const float* __restrict c = transform_->cosines.data();
  const float* __restrict s = transform_->sines.data();
  // Z[k] and conj(Z[half-k]) give the spectra of the even and the odd samples; the
  // halves of the split are folded into the scale.
  output[0] = scale * std::abs(zr[0] + zi[0]);
  output[half] = scale * std::abs(zr[0] - zi[0]);
  const float halfScale = 0.5f * scale;
  for (std::size_t k = 1; k < half; ++k) {
    const std::size_t b = half - k;
    const float evenRe = zr[k] + zr[b], evenIm = zi[k] - zi[b];
    const float oddRe = zi[k] + zi[b], oddIm = zr[b] - zr[k];
    const float binRe = evenRe + c[k] * oddRe - s[k] * oddIm;
    const float binIm = evenIm + c[k] * oddIm + s[k] * oddRe;
    output[k] = halfScale * std::sqrt(binRe * binRe + binIm * binIm);
  }
}

}  // namespace songlib::analysis
