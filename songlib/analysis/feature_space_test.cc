/*
 * Checks the library statistics, the z-scores built on them and the weighted distance with small
 * inputs whose results can be worked out by hand. Two uniform vectors stand for a library, and
 * single features are overwritten where a test needs another spread. The last test ties the
 * default weights to the list of features.
 */
#include "songlib/analysis/feature_space.h"

#include <gtest/gtest.h>

#include <cmath>

namespace songlib::analysis {
namespace {

FeatureVector filled(float value) {
  FeatureVector v;
  v.values.fill(value);
  return v;
}

TEST(FeatureSpaceTest, StatisticsArePerFeatureMeanAndPopulationDeviation) {
  FeatureVector a = filled(1), b = filled(3);
  // The mean is 120 and both songs lie 20 from it, so the population deviation is sqrt((400 + 400)
  // / 2) = 20. Dividing by n - 1 would give about 28.3.
  a[kTempo] = 100;
  b[kTempo] = 140;
  const LibraryStatistics statistics = computeStatistics({a, b});
  EXPECT_EQ(statistics.songCount, 2u);
  EXPECT_DOUBLE_EQ(statistics.mean[kCentroidDeviation], 2);
  EXPECT_DOUBLE_EQ(statistics.deviation[kCentroidDeviation], 1);
  EXPECT_DOUBLE_EQ(statistics.mean[kTempo], 120);
  EXPECT_DOUBLE_EQ(statistics.deviation[kTempo], 20);
}

TEST(FeatureSpaceTest, NoVectorsGiveZeroStatistics) {
  const LibraryStatistics statistics = computeStatistics({});
  EXPECT_EQ(statistics.songCount, 0u);
  EXPECT_EQ(statistics.deviation[kTempo], 0);
}

TEST(FeatureSpaceTest, ZScoreIsDistanceFromMeanInDeviations) {
  FeatureVector a = filled(1), b = filled(3);
  a[kLoudness] = b[kLoudness] = -14;  // alike in every song
  const LibraryStatistics statistics = computeStatistics({a, b});
  FeatureVector probe = filled(5);
  probe[kLoudness] = -30;
  const FeatureValues z = zScore(probe, statistics);
  // The library has mean 2 and deviation 1 here, so the probe's 5 becomes (5 - 2) / 1 = 3.
  EXPECT_DOUBLE_EQ(z[kMfccMean], 3);
  EXPECT_DOUBLE_EQ(z[kMfccFluxDeviation], 3);
  EXPECT_EQ(z[kLoudness], 0) << "a feature without spread must not blow up";
}

TEST(FeatureSpaceTest, DistanceIsWeightedEuclidean) {
  FeatureValues origin{}, point{}, weights{};
  point[kTempo] = 3;
  point[kOnsetRate] = 4;
  // With differences of 3 and 4, equal weights give the 3-4-5 triangle. The weight acts inside the
  // root: 4 on the tempo gives sqrt(4 * 9) = 6, doubling the distance.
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
  // The weights start at zero, so an index that no group of the weight table covers fails here
  // under its name.
  for (std::size_t i = 0; i < kFeatureCount; ++i) EXPECT_GT(weights[i], 0) << featureName(i);
}

}  // namespace
}  // namespace songlib::analysis
