/*
 * Checks the feature space on small hand-made vectors whose means, deviations and distances can be
 * worked out by hand. Most tests follow the path of real use: vectors go into computeStatistics(),
 * its result scales each vector in zScore(), and distance() compares the scaled vectors under a
 * set of weights. The tests share no state beyond the filled() helper, so they can run in any
 * order.
 */
#include "songlib/analysis/feature_space.h"

#include <gtest/gtest.h>

#include <cmath>

namespace songlib::analysis {
namespace {

// Gives every feature the same value, the tempo included, so a test overrides only the features it
// is about.
FeatureVector filled(float value) {
  FeatureVector v;
  v.values.fill(value);
  return v;
}

TEST(FeatureSpaceTest, StatisticsArePerFeatureMeanAndPopulationDeviation) {
  FeatureVector a = filled(1), b = filled(3);
  a[kTempo] = 100;
  b[kTempo] = 140;
  const LibraryStatistics statistics = computeStatistics({a, b});
  EXPECT_EQ(statistics.songCount, 2u);
  EXPECT_DOUBLE_EQ(statistics.mean[kCentroidDeviation], 2);
  // Values 1 and 3 lie 1 from their mean, so dividing by n gives sqrt(2 / 2) = 1; dividing by n -
  // 1 would give sqrt(2).
  EXPECT_DOUBLE_EQ(statistics.deviation[kCentroidDeviation], 1);
  EXPECT_DOUBLE_EQ(statistics.mean[kTempo], 120);
  EXPECT_DOUBLE_EQ(statistics.deviation[kTempo], 20);
}

TEST(FeatureSpaceTest, ASongWithoutATempoLeavesTheTempoOut) {
  FeatureVector a = filled(1), b = filled(3), noPulse = filled(2);
  a[kTempo] = 100;
  b[kTempo] = 140;
  noPulse[kTempo] = 0;
  const LibraryStatistics statistics = computeStatistics({a, b, noPulse});
  // The tempo's statistics are those of the songs that have one.
  EXPECT_DOUBLE_EQ(statistics.mean[kTempo], 120);
  // Counting the 0 as a tempo would pull the mean down to 240 / 3 = 80 and widen the deviation.
  EXPECT_DOUBLE_EQ(statistics.deviation[kTempo], 20);
  EXPECT_DOUBLE_EQ(statistics.mean[kOnsetRate], 2);
  EXPECT_FALSE(hasValue(noPulse, kTempo));
  EXPECT_TRUE(hasValue(noPulse, kOnsetRate));
  // Its distance from either song is that of every other feature alone, as if it had
  // their tempo.
  const FeatureValues weights = defaultFeatureWeights();
  FeatureVector likeA = noPulse, likeB = noPulse;
  likeA[kTempo] = a[kTempo];
  likeB[kTempo] = b[kTempo];
  const FeatureValues z = zScore(noPulse, statistics);
  EXPECT_TRUE(std::isnan(z[kTempo]));
  EXPECT_DOUBLE_EQ(distance(z, zScore(a, statistics), weights),
                   distance(zScore(likeA, statistics), zScore(a, statistics), weights));
  EXPECT_DOUBLE_EQ(distance(zScore(b, statistics), z, weights),
                   distance(zScore(b, statistics), zScore(likeB, statistics), weights));
  // NaN minus NaN is NaN again, so the tempo is skipped even when both sides lack it.
  EXPECT_TRUE(std::isfinite(distance(z, z, weights)));
}

TEST(FeatureSpaceTest, NoVectorsGiveZeroStatistics) {
  const LibraryStatistics statistics = computeStatistics({});
  EXPECT_EQ(statistics.songCount, 0u);
  // With no values the feature is skipped before the division, which would otherwise give 0 / 0.
  EXPECT_EQ(statistics.deviation[kTempo], 0);
}

TEST(FeatureSpaceTest, ZScoreIsDistanceFromMeanInDeviations) {
  FeatureVector a = filled(1), b = filled(3);
  a[kLoudness] = b[kLoudness] = -14;  // alike in every song
  const LibraryStatistics statistics = computeStatistics({a, b});
  FeatureVector probe = filled(5);
  probe[kLoudness] = -30;
  const FeatureValues z = zScore(probe, statistics);
  // Mean 2 and deviation 1, so 5 becomes (5 - 2) / 1 = 3.
  EXPECT_DOUBLE_EQ(z[kMfccMean], 3);
  EXPECT_DOUBLE_EQ(z[kMfccFluxDeviation], 3);
  EXPECT_EQ(z[kLoudness], 0) << "a feature without spread must not blow up";
}

TEST(FeatureSpaceTest, DistanceIsWeightedEuclidean) {
  FeatureValues origin{}, point{}, weights{};
  point[kTempo] = 3;
  point[kOnsetRate] = 4;
  const struct {
    double tempoWeight;
    double onsetWeight;
    double expected;
  } cases[] = {
      {1, 1, 5},
      {0, 1, 4},
      {1, 0, 3},
      {4, 0, 6},
      {0, 0, 0},
  };
  for (const auto& c : cases) {
    // The weight multiplies the squared difference, not the difference: tempo weight 4 gives
    // sqrt(4 * 3 * 3) = 6, not 12.
    weights[kTempo] = c.tempoWeight;
    weights[kOnsetRate] = c.onsetWeight;
    EXPECT_DOUBLE_EQ(distance(origin, point, weights), c.expected)
        << c.tempoWeight << " " << c.onsetWeight;
    EXPECT_DOUBLE_EQ(distance(point, origin, weights), c.expected);
  }
}

TEST(FeatureSpaceTest, EveryFeatureComputedWeighsInTheDistance) {
  // A feature the distance ignores would cost analysis time and room for nothing.
  const FeatureValues weights = defaultFeatureWeights();
  // Features without a row in the weight table keep weight 0, so an index added to FeatureIndex
  // fails here until it gets one.
  for (std::size_t i = 0; i < kFeatureCount; ++i) EXPECT_GT(weights[i], 0) << featureName(i);
}

}  // namespace
}  // namespace songlib::analysis
