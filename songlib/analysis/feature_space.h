#pragma once

#include <array>
#include <vector>

#include "songlib/analysis/feature_vector.h"

namespace songlib::analysis {

/// Per-feature values as doubles, in FeatureIndex order.
using FeatureValues = std::array<double, kFeatureCount>;

/// Mean and standard deviation of each feature over a library.
struct LibraryStatistics {
  std::size_t songCount = 0;
  FeatureValues mean{};
  FeatureValues deviation{};
};

/// Whether the vector has a value of the feature at index: every feature but the
/// tempo, which a song without a clear pulse lacks (0).
bool hasValue(const FeatureVector& vector, std::size_t index);

/// Statistics of the vectors (population deviation), each feature's over the vectors
/// that have it; all zero for none.
LibraryStatistics computeStatistics(const std::vector<FeatureVector>& vectors);

/// (value - mean) / deviation for each feature; 0 for a feature whose deviation is 0
/// (every song alike in it, so it tells none apart); NaN for a feature the vector
/// lacks, which distance() leaves out.
FeatureValues zScore(const FeatureVector& vector, const LibraryStatistics& statistics);

/// The weight of each feature in distance(), fitted on labelled music (synthetic
/// styles and real soundtracks) by bench/mixer/mix_weight_fit.cc. Groups of features
/// that describe one aspect (the MFCC means) carry a weight per member.
FeatureValues defaultFeatureWeights();

/// Weighted Euclidean distance of two z-scored vectors: the square root of the sum of
/// weight * difference^2 over the features both have. Weights should be non-negative.
double distance(const FeatureValues& a, const FeatureValues& b, const FeatureValues& weights);

}  // namespace songlib::analysis
