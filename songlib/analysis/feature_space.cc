#include "songlib/analysis/feature_space.h"

#include <cmath>
#include <limits>

namespace songlib::analysis {
namespace {

struct GroupWeight {
  std::size_t first;
  std::size_t count;
  double weight;
};

// Fitted on labelled music by build/bin/mix_weight_fit (bench/mixer/mix_weight_fit.cc:
// the synthetic corpus and Debian's game soundtracks, scripts/fetch-music-corpus.sh),
// in steps of a factor of two from the weights set by hand before. Features that
// gained nothing there, in the music the weights were fitted on or in held-out music
// (the spectral centroid's mean, the rolloff, the zero-crossing rate, the key mode,
// the chroma entropy, the spread of the spectral contrast, the mean MFCC flux), are
// no longer computed.
constexpr GroupWeight kWeightTable[] = {
    {kMfccMean, 1, 0.25},  // overall level
    {kMfccMean + 1, kMfccCount - 1, 1.0 / 3},
    {kMfccDeviation, kMfccCount, 1.0 / 4},
    {kCentroidDeviation, 1, 1.0},
    {kFlatnessMean, 1, 0.1875},
    {kFlatnessDeviation, 1, 0.375},
    {kFluxMean, 1, 1.5},
    {kFluxDeviation, 1, 0.75},
    {kTempo, 1, 0.5},
    {kPulseClarity, 1, 2.0},
    {kOnsetRate, 1, 1.0},
    {kLoudness, 1, 1.0},
    {kLoudnessRange, 1, 0.5},
    {kKeyStrength, 1, 1.5},
    {kChromaMean, kChromaCount, 1.0 / 24},
    {kChromaDeviation, 1, 4.0},
    {kContrastMean, kContrastBandCount, 0.25},
    {kLowEnergyShare, 1, 0.25},
    {kMfccFluxDeviation, 1, 0.5},
};

}  // namespace

bool hasValue(const FeatureVector& vector, std::size_t index) {
  // A song without a clear pulse has no tempo (0).
  return index != kTempo || vector[index] > 0;
}

LibraryStatistics computeStatistics(const std::vector<FeatureVector>& vectors) {
  LibraryStatistics statistics;
  statistics.songCount = vectors.size();
  for (std::size_t i = 0; i < kFeatureCount; ++i) {
    double n = 0, sum = 0;
    for (const FeatureVector& v : vectors) {
      if (!hasValue(v, i)) continue;
      n += 1;
      sum += v[i];
    }
    if (n == 0) continue;
    const double mean = sum / n;
    double squares = 0;
    for (const FeatureVector& v : vectors) {
      if (hasValue(v, i)) squares += (v[i] - mean) * (v[i] - mean);
    }
    statistics.mean[i] = mean;
    statistics.deviation[i] = std::sqrt(squares / n);
  }
  return statistics;
}

FeatureValues zScore(const FeatureVector& vector, const LibraryStatistics& statistics) {
  FeatureValues z{};
  for (std::size_t i = 0; i < kFeatureCount; ++i) {
    const double deviation = statistics.deviation[i];
    if (!hasValue(vector, i)) z[i] = std::numeric_limits<double>::quiet_NaN();
    else z[i] = deviation > 0 ? (vector[i] - statistics.mean[i]) / deviation : 0.0;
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
    // A feature one of the songs lacks (NaN) is left out.
    if (d == d) sum += weights[i] * d * d;
  }
  return std::sqrt(sum);
}

}  // namespace songlib::analysis
