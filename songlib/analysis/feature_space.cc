#include "songlib/analysis/feature_space.h"

#include <cmath>

namespace songlib::analysis {
namespace {

struct GroupWeight {
  std::size_t first;
  std::size_t count;
  double weight;
};

// Timbre (MFCC, spectral shape) tells styles apart best; absolute pitch classes depend
// on the key a song is in, so they count least.
constexpr GroupWeight kWeightTable[] = {
    {kMfccMean, 1, 0.5},  // overall level, already covered by loudness
    {kMfccMean + 1, kMfccCount - 1, 1.0 / 3},
    {kMfccDeviation, kMfccCount, 1.0 / 4},
    {kCentroidMean, 2, 1.0},
    {kRolloffMean, 2, 0.5},
    {kFlatnessMean, 2, 0.75},
    {kFluxMean, 2, 0.75},
    {kZeroCrossingMean, 2, 0.5},
    {kTempo, 1, 0.5},
    {kPulseClarity, 1, 1.0},
    {kOnsetRate, 1, 1.0},
    {kLoudness, 1, 0.5},
    {kLoudnessRange, 1, 0.5},
    {kKeyStrength, 1, 0.75},
    {kKeyMode, 1, 0.25},
    {kChromaMean, kChromaCount, 1.0 / 24},
    {kChromaDeviation, 1, 0.5},
    {kChromaEntropy, 1, 0.75},
};

}  // namespace

LibraryStatistics computeStatistics(const std::vector<FeatureVector>& vectors) {
  LibraryStatistics statistics;
  statistics.songCount = vectors.size();
  if (vectors.empty()) return statistics;
  const double n = static_cast<double>(vectors.size());
  for (const FeatureVector& v : vectors) {
    for (std::size_t i = 0; i < kFeatureCount; ++i) statistics.mean[i] += v[i] / n;
  }
  for (const FeatureVector& v : vectors) {
    for (std::size_t i = 0; i < kFeatureCount; ++i) {
      const double d = v[i] - statistics.mean[i];
      statistics.deviation[i] += d * d / n;
    }
  }
  for (double& d : statistics.deviation) d = std::sqrt(d);
  return statistics;
}

FeatureValues zScore(const FeatureVector& vector, const LibraryStatistics& statistics) {
  FeatureValues z{};
  for (std::size_t i = 0; i < kFeatureCount; ++i) {
    const double deviation = statistics.deviation[i];
    z[i] = deviation > 0 ? (vector[i] - statistics.mean[i]) / deviation : 0.0;
  }
  return z;
}

FeatureValues defaultFeatureWeights() {
  FeatureValues weights{};
  for (const GroupWeight& group : kWeightTable) {
    for (std::size_t i = 0; i < group.count; ++i) weights[group.first + i] = group.weight;
  }
  return weights;
}

double distance(const FeatureValues& a, const FeatureValues& b, const FeatureValues& weights) {
  double sum = 0;
  for (std::size_t i = 0; i < kFeatureCount; ++i) {
    const double d = a[i] - b[i];
    sum += weights[i] * d * d;
  }
  return std::sqrt(sum);
}

}  // namespace songlib::analysis
