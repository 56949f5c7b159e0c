#include "songlib/analysis/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace songlib::analysis {
namespace {

std::vector<std::complex<double>> naiveDft(const std::vector<float>& x) {
  const std::size_t n = x.size();
  std::vector<std::complex<double>> out(n / 2 + 1);
  for (std::size_t k = 0; k <= n / 2; ++k) {
    for (std::size_t t = 0; t < n; ++t) {
      const double angle = -2.0 * 3.14159265358979323846 * double(k) * double(t) / double(n);
      out[k] += double(x[t]) * std::complex<double>(std::cos(angle), std::sin(angle));
    }
  }
  return out;
}

TEST(RealFftTest, MatchesTheDirectTransformForEverySize) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1, 1);
  for (std::size_t size : {4u, 8u, 16u, 64u, 128u, 2048u}) {
    std::vector<float> input(size);
    for (float& v : input) v = value(random);
    RealFft fft(size);
    std::vector<std::complex<float>> output(size / 2 + 1);
    fft.transform(input.data(), output.data());
    const auto expected = naiveDft(input);
    const double tolerance = 1e-4 * std::sqrt(double(size)) * std::log2(double(size));
    for (std::size_t k = 0; k <= size / 2; ++k) {
      EXPECT_NEAR(output[k].real(), expected[k].real(), tolerance) << "size " << size << " bin " << k;
      EXPECT_NEAR(output[k].imag(), expected[k].imag(), tolerance) << "size " << size << " bin " << k;
    }
  }
}

TEST(RealFftTest, MagnitudesOfACosinePeakAtItsBin) {
  const std::size_t size = 256;
  std::vector<float> input(size);
  for (std::size_t t = 0; t < size; ++t) input[t] = std::cos(2 * 3.14159265358979323846 * 10 * t / size);
  RealFft fft(size);
  std::vector<float> magnitudes(size / 2 + 1);
  fft.magnitudes(input.data(), 2.0f / size, magnitudes.data());
  for (std::size_t k = 0; k <= size / 2; ++k) {
    EXPECT_NEAR(magnitudes[k], k == 10 ? 1.0 : 0.0, 1e-4) << "bin " << k;
  }
}

}  // namespace
}  // namespace songlib::analysis
