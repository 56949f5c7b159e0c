/*
 * Compares flatness() and ContrastFeatures with slow, direct calculations of the same quantities.
 * plainFlatness adds one logarithm per power where the tested function multiplies runs of powers,
 * and plainContrast sorts each band to find its extremes. Both tests loop over named inputs, so a
 * failure tells which kind of spectrum broke the agreement.
 */
#include "songlib/analysis/spectral_features.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "songlib/analysis/contrast_features.h"
#include "songlib/analysis/decoder.h"

namespace songlib::analysis {
namespace {

/// Geometric over arithmetic mean of powers + floor, in long double, term by term.
double plainFlatness(const std::vector<float>& powers, double floor) {
  long double logs = 0, sum = 0;
  for (float p : powers) {
    logs += std::log(static_cast<long double>(p) + floor);
    sum += static_cast<long double>(p) + floor;
  }
  const long double n = powers.size();
  return static_cast<double>(std::exp(logs / n) / (sum / n));
}

TEST(SpectralFeaturesTest, FlatnessHoldsOverTheWholeRangeOfPowers) {
  const double floor = 1e-12;
  // Sixteen powers at the floor multiply to about 1e-192, and sixteen of the loud ones to about
  // 2^123, so the running product is pushed both ways. The 1000 values of odd make 62 whole runs
  // and a remainder of 8.
  std::vector<float> tone(1024, 0.0f), quietTone(1024, 0.0f), loud(1024), mixed(1024), odd(1000, 0.5f);
  tone[100] = 1.0f;
  quietTone[100] = 1e-9f;
  for (std::size_t k = 0; k < loud.size(); ++k) loud[k] = 200.0f + float(k % 7);
  for (std::size_t k = 0; k < mixed.size(); ++k) mixed[k] = k % 3 == 0 ? 3.0f : 1e-11f * float(k % 5);
  const struct {
    const char* name;
    std::vector<float> powers;
  } cases[] = {
      {"white", std::vector<float>(1024, 0.25f)},
      {"silence, every power at the floor", std::vector<float>(1024, 0.0f)},
      {"one tone over silence", tone},
      {"a faint tone over silence", quietTone},
      {"loud everywhere", loud},
      {"strong and faint bins in turn", mixed},
      {"a count not a multiple of the runs", odd},
  };
  for (const auto& c : cases) {
    const double expected = plainFlatness(c.powers, floor);
    // The tolerance is relative because the single tone's flatness is only about 1e-9: a fixed
    // margin of that size would barely tell it from 0.
    EXPECT_NEAR(flatness(c.powers.data(), c.powers.size(), floor), expected, 1e-9 * expected + 1e-300) << c.name;
  }
}

/// One frame of spectral contrast: the mean of the top and the bottom 2 % (at least
/// one) of each band's powers, by sorting.
std::vector<double> plainContrast(const std::vector<float>& magnitudes) {
  std::vector<double> contrast;
  std::size_t bin = 1;
  double edge = 200;
  for (std::size_t b = 0; b < kContrastBandCount; ++b) {
    std::vector<float> powers;
    // bin carries on from band to band, starting past the DC bin; the last band takes every bin
    // left, whatever the edge.
    for (; bin < kBinCount && (b + 1 == kContrastBandCount || binFrequency(bin, kAnalysisSampleRate) < edge); ++bin) {
      powers.push_back(magnitudes[bin] * magnitudes[bin]);
    }
    edge *= 2;
    std::sort(powers.begin(), powers.end());
    // A band of 9 bins gives 0.18, rounded to 0 and raised to 1. Each band must hold a bin, or
    // clamp's upper bound would fall below its lower one.
    const std::size_t n = std::clamp<std::size_t>(std::lround(0.02 * double(powers.size())), 1, powers.size());
    double top = 0, bottom = 0;
    for (std::size_t i = 0; i < n; ++i) {
      bottom += powers[i];
      top += powers[powers.size() - 1 - i];
    }
    // The 1e-10 keeps the ratio finite when the weakest bins are zero.
    contrast.push_back(10 * std::log10((top / double(n) + 1e-10) / (bottom / double(n) + 1e-10)));
  }
  return contrast;
}

TEST(SpectralFeaturesTest, ContrastTakesTheStrongestAndWeakestBinsOfEachBand) {
  std::vector<float> falling(kBinCount), rising(kBinCount), scattered(kBinCount), spikes(kBinCount, 1e-3f),
      level(kBinCount, 0.2f), gaps(kBinCount);
  unsigned state = 7;
  for (std::size_t k = 0; k < kBinCount; ++k) {
    falling[k] = 1.0f / float(1 + k);
    rising[k] = 1e-4f * float(1 + k);
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat quickly, so the value comes from bits 8 to 23 and
    // lies in [0, 1).
    scattered[k] = float((state >> 8) & 0xffff) / 65536.0f;
    gaps[k] = k % 40 < 3 ? 0.0f : 0.5f + 0.01f * float(k % 11);
  }
  // One bin in 97 is rarer than 2 %, so in a wide band the top share mixes spikes with background.
  for (std::size_t k = 30; k < kBinCount; k += 97) spikes[k] = 0.9f;
  const struct {
    const char* name;
    std::vector<float> magnitudes;
  } cases[] = {
      {"falling with frequency", falling}, {"rising", rising},      {"scattered", scattered},
      {"a few spikes", spikes},            {"one level", level},    {"empty bins in every band", gaps},
  };
  for (const auto& c : cases) {
    ContrastFeatures contrast(kAnalysisSampleRate);
    SpectrumFrame frame;
    frame.magnitudes = c.magnitudes.data();
    frame.rms = 0.1;
    contrast.addFrame(frame);
    FeatureVector features;
    contrast.write(features);
    const std::vector<double> expected = plainContrast(c.magnitudes);
    for (std::size_t b = 0; b < kContrastBandCount; ++b) {
      EXPECT_NEAR(features[kContrastMean + b], expected[b], 1e-4) << c.name << ", band " << b;
    }
  }
}

}  // namespace
}  // namespace songlib::analysis
