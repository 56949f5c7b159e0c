#include "songlib/analysis/fft.h"

#include <cmath>

namespace songlib::analysis {
namespace {

constexpr double kPi = 3.14159265358979323846;

/// Radix-4 butterflies over the four quarters (r0..r3, i0..i3) of one block: the
/// pairs (0,1) and (2,3) with twiddles c1/s1, then (0,2) and (1,3) with c2/s2.
void fourQuarters(float* __restrict r0, float* __restrict r1, float* __restrict r2,
                  float* __restrict r3, float* __restrict i0, float* __restrict i1,
                  float* __restrict i2, float* __restrict i3, const float* __restrict c1,
                  const float* __restrict s1, const float* __restrict c2,
                  const float* __restrict s2, std::size_t q) {
  for (std::size_t j = 0; j < q; ++j) {
    const float t1r = r1[j] * c1[j] - i1[j] * s1[j];
    const float t1i = r1[j] * s1[j] + i1[j] * c1[j];
    const float t3r = r3[j] * c1[j] - i3[j] * s1[j];
    const float t3i = r3[j] * s1[j] + i3[j] * c1[j];
    const float b0r = r0[j] + t1r, b0i = i0[j] + t1i;
    const float b1r = r0[j] - t1r, b1i = i0[j] - t1i;
    const float b2r = r2[j] + t3r, b2i = i2[j] + t3i;
    const float b3r = r2[j] - t3r, b3i = i2[j] - t3i;
    const float u2r = b2r * c2[j] - b2i * s2[j];
    const float u2i = b2r * s2[j] + b2i * c2[j];
    // b3 takes the twiddle of j + q, which is that of j times -i.
    const float u3r = b3r * s2[j] + b3i * c2[j];
    const float u3i = b3i * s2[j] - b3r * c2[j];
    r0[j] = b0r + u2r;
    i0[j] = b0i + u2i;
    r2[j] = b0r - u2r;
    i2[j] = b0i - u2i;
    r1[j] = b1r + u3r;
    i1[j] = b1i + u3i;
    r3[j] = b1r - u3r;
    i3[j] = b1i - u3i;
  }
}

}  // namespace

RealFft::RealFft(std::size_t size)
    : size_(size), half_(size / 2), bitReversed_(size / 2), re_(size / 2), im_(size / 2) {
  std::size_t bits = 0;
  while ((std::size_t{1} << bits) < half_) ++bits;
  for (std::size_t i = 0; i < half_; ++i) {
    std::size_t reversed = 0;
    for (std::size_t b = 0; b < bits; ++b) reversed |= ((i >> b) & 1) << (bits - 1 - b);
    bitReversed_[i] = reversed;
  }
  for (std::size_t length = 2; length <= half_; length *= 2) {
    for (std::size_t j = 0; j < length / 2; ++j) {
      stageCos_.push_back(static_cast<float>(std::cos(-2.0 * kPi * double(j) / double(length))));
      stageSin_.push_back(static_cast<float>(std::sin(-2.0 * kPi * double(j) / double(length))));
    }
  }
  for (std::size_t k = 0; k <= half_; ++k) {
    realCos_.push_back(static_cast<float>(std::cos(-2.0 * kPi * double(k) / double(size_))));
    realSin_.push_back(static_cast<float>(std::sin(-2.0 * kPi * double(k) / double(size_))));
  }
}

void RealFft::complexTransform(const float* input) {
  // Even samples as real parts, odd samples as imaginary parts, in bit-reversed order.
  float* re = re_.data();
  float* im = im_.data();
  for (std::size_t n = 0; n < half_; ++n) {
    re[bitReversed_[n]] = input[2 * n];
    im[bitReversed_[n]] = input[2 * n + 1];
  }
  if (half_ == 2) {  // a single butterfly
    const float r = re[1], i = im[1];
    re[1] = re[0] - r;
    im[1] = im[0] - i;
    re[0] += r;
    im[0] += i;
    return;
  }
  // The first two stages together as one radix-4 pass: their twiddles are 1 and -i,
  // so they need no multiplications.
  for (std::size_t s = 0; s + 3 < half_; s += 4) {
    const float r0 = re[s] + re[s + 1], i0 = im[s] + im[s + 1];
    const float r1 = re[s] - re[s + 1], i1 = im[s] - im[s + 1];
    const float r2 = re[s + 2] + re[s + 3], i2 = im[s + 2] + im[s + 3];
    const float r3 = re[s + 2] - re[s + 3], i3 = im[s + 2] - im[s + 3];
    re[s] = r0 + r2;
    im[s] = i0 + i2;
    re[s + 2] = r0 - r2;
    im[s + 2] = i0 - i2;
    re[s + 1] = r1 + i3;  // r1 + (-i)(r3 + i·i3)
    im[s + 1] = i1 - r3;
    re[s + 3] = r1 - i3;
    im[s + 3] = i1 + r3;
  }
  std::size_t length = 8;
  for (; length * 2 <= half_; length *= 4) combinedStages(length);
  if (length <= half_) singleStage(length);
}

void RealFft::singleStage(std::size_t length) {
  const std::size_t middle = length / 2;
  const float* wc = stageCos_.data() + twiddleOffset(length);
  const float* ws = stageSin_.data() + twiddleOffset(length);
  for (std::size_t start = 0; start < half_; start += length) {
    float* ar = re_.data() + start;
    float* ai = im_.data() + start;
    float* br = ar + middle;
    float* bi = ai + middle;
    for (std::size_t j = 0; j < middle; ++j) {
      const float tr = br[j] * wc[j] - bi[j] * ws[j];
      const float ti = br[j] * ws[j] + bi[j] * wc[j];
      br[j] = ar[j] - tr;
      bi[j] = ai[j] - ti;
      ar[j] += tr;
      ai[j] += ti;
    }
  }
}

void RealFft::combinedStages(std::size_t length) {
  // The stages of length and 2·length in one pass over memory: each block of
  // 2·length values is four sub-transforms of q values, and every four outputs take
  // three twiddle products instead of four.
  const std::size_t q = length / 2;
  const float* c1 = stageCos_.data() + twiddleOffset(length);
  const float* s1 = stageSin_.data() + twiddleOffset(length);
  const float* c2 = stageCos_.data() + twiddleOffset(2 * length);
  const float* s2 = stageSin_.data() + twiddleOffset(2 * length);
  for (std::size_t start = 0; start < half_; start += 4 * q) {
    float* r = re_.data() + start;
    float* i = im_.data() + start;
    fourQuarters(r, r + q, r + 2 * q, r + 3 * q, i, i + q, i + 2 * q, i + 3 * q, c1, s1, c2, s2, q);
  }
}

void RealFft::realBin(std::size_t k, float& re, float& im) const {
  const std::size_t a = k == half_ ? 0 : k;
  const std::size_t b = k == 0 ? 0 : half_ - k;
  // Z[k] and conj(Z[half-k]) give the spectra of the even and the odd samples.
  const float evenRe = 0.5f * (re_[a] + re_[b]);
  const float evenIm = 0.5f * (im_[a] - im_[b]);
  const float oddRe = 0.5f * (im_[a] + im_[b]);
  const float oddIm = -0.5f * (re_[a] - re_[b]);
  re = evenRe + realCos_[k] * oddRe - realSin_[k] * oddIm;
  im = evenIm + realCos_[k] * oddIm + realSin_[k] * oddRe;
}

void RealFft::transform(const float* input, std::complex<float>* output) {
  complexTransform(input);
  for (std::size_t k = 0; k <= half_; ++k) {
    float re, im;
    realBin(k, re, im);
    output[k] = {re, im};
  }
}

void RealFft::magnitudes(const float* input, float scale, float* output) {
  complexTransform(input);
  float re, im;
  realBin(0, re, im);
  output[0] = scale * std::sqrt(re * re + im * im);
  realBin(half_, re, im);
  output[half_] = scale * std::sqrt(re * re + im * im);
  const float* zr = re_.data();
  const float* zi = im_.data();
  for (std::size_t k = 1; k < half_; ++k) {
    const std::size_t b = half_ - k;
    const float evenRe = zr[k] + zr[b], evenIm = zi[k] - zi[b];
    const float oddRe = zi[k] + zi[b], oddIm = zr[b] - zr[k];
    const float binRe = evenRe + realCos_[k] * oddRe - realSin_[k] * oddIm;
    const float binIm = evenIm + realCos_[k] * oddIm + realSin_[k] * oddRe;
    // The halves of the split are folded into the scale.
    output[k] = 0.5f * scale * std::sqrt(binRe * binRe + binIm * binIm);
  }
}

}  // namespace songlib::analysis
