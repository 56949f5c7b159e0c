/*
 * Compares the fast magnitude spectrum with a direct evaluation of the Fourier sum on random
 * input, then with cosines whose spectrum is known in advance. Each test fills frame() before
 * every call of magnitudes(), and the second reuses one object for several frames, so leftovers of
 * an earlier frame would show.
 */
#include "songlib/analysis/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace songlib::analysis {
namespace {

// Sums the definition term by term in double precision. The time grows with the square of the
// length, which is bearable up to the 2048 used here.
std::vector<double> naiveMagnitudes(const std::vector<float>& x) {
  const std::size_t n = x.size();
  std::vector<double> out(n / 2 + 1);
  for (std::size_t k = 0; k <= n / 2; ++k) {
    std::complex<double> sum;
    for (std::size_t t = 0; t < n; ++t) {
      const double angle = -2.0 * 3.14159265358979323846 * double(k) * double(t) / double(n);
      sum += double(x[t]) * std::complex<double>(std::cos(angle), std::sin(angle));
    }
    out[k] = std::abs(sum);
  }
  return out;
}

TEST(RealFftTest, MatchesTheDirectTransformForEverySize) {
  // The fixed seed gives the same input on every run, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1, 1);
  for (std::size_t size : {16u, 64u, 128u, 2048u}) {
    RealFft fft(size);
    ASSERT_TRUE(fft.ok()) << size;
    std::vector<float> input(size);
    for (float& v : input) v = value(random);
    // The input is kept apart from the frame because the reference needs it after the transform
    // may have overwritten the buffer.
    std::copy(input.begin(), input.end(), fft.frame());
    std::vector<float> output(size / 2 + 1);
    fft.magnitudes(0.5f, output.data());
    const auto expected = naiveMagnitudes(input);
    // Allows for float rounding that grows with the length: 0.0016 at size 16, about 0.05 at size
    // 2048.
    const double tolerance = 1e-4 * std::sqrt(double(size)) * std::log2(double(size));
    for (std::size_t k = 0; k <= size / 2; ++k) {
      EXPECT_NEAR(output[k], 0.5 * expected[k], tolerance) << "size " << size << " bin " << k;
    }
  }
}

TEST(RealFftTest, MagnitudesOfACosinePeakAtItsBinFrameAfterFrame) {
  const std::size_t size = 256;
  RealFft fft(size);
  std::vector<float> magnitudes(size / 2 + 1);
  // The buffer is scratch space for the library: each frame is written anew. DC and
  // Nyquist have no mirror bin, so their cosines read twice as strong.
  for (std::size_t bin : {10u, 37u, 0u, 128u}) {
    for (std::size_t t = 0; t < size; ++t) fft.frame()[t] = std::cos(2 * 3.14159265358979323846 * bin * t / size);
    // A cosine at an inner bin sums to size / 2 = 128, which the scale 2 / 256 turns into 1; at
    // bins 0 and 128 it sums to 256 and gives 2.
    fft.magnitudes(2.0f / size, magnitudes.data());
    const double peak = bin == 0 || bin == size / 2 ? 2.0 : 1.0;
    for (std::size_t k = 0; k <= size / 2; ++k) {
      EXPECT_NEAR(magnitudes[k], k == bin ? peak : 0.0, 1e-4) << "cosine at bin " << bin << ", bin " << k;
    }
  }
}

}  // namespace
}  // namespace songlib::analysis
