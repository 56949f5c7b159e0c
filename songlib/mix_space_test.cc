#include "songlib/mix_space.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace songlib {
namespace {

using analysis::FeatureValues;
using analysis::kFeatureCount;

FeatureValues zeros() {
  FeatureValues z;
  z.fill(0.0);
  return z;
}

// Songs of three works, 40 each: feature 0 varies much from song to song of one work, feature
// 1 little within a work and much between works; the rest is a little noise.
void threeWorks(std::vector<FeatureValues>* z, std::vector<std::string>* work) {
  std::mt19937 random(7);
  std::normal_distribution<double> noise(0.0, 1.0);
  for (int w = 0; w < 3; ++w) {
    for (int s = 0; s < 40; ++s) {
      FeatureValues song = zeros();
      for (double& v : song) v = 0.3 * noise(random);
      song[0] = 2.0 * noise(random);
      song[1] = 1.5 * (w - 1) + 0.2 * noise(random);
      z->push_back(song);
      work->push_back("work " + std::to_string(w));
    }
  }
}

TEST(MixSpaceTest, TheWhiteningMakesTheSpreadWithinWorksEven) {
  std::vector<FeatureValues> z;
  std::vector<std::string> work;
  threeWorks(&z, &work);
  MixSpace space = weightedSpace(zeros());
  space.weights.fill(1.0);
  space.whitening = fitWhitening(z, work, space.weights, 0.0);
  ASSERT_EQ(kWhiteningSize, space.whitening.size());
  // Whitened, the songs' spread about the centres of their works is the same in
  // every direction and without correlation: the identity.
  std::vector<FeatureValues> places;
  for (const FeatureValues& song : z) places.push_back(placeOf(song, space));
  for (std::size_t i : {0u, 1u, 5u}) {
    for (std::size_t j : {0u, 1u, 5u}) {
      double sum = 0;
      for (int w = 0; w < 3; ++w) {
        double centreI = 0, centreJ = 0;
        for (int s = 0; s < 40; ++s) centreI += places[w * 40 + s][i] / 40, centreJ += places[w * 40 + s][j] / 40;
        for (int s = 0; s < 40; ++s) sum += (places[w * 40 + s][i] - centreI) * (places[w * 40 + s][j] - centreJ);
      }
      EXPECT_NEAR(i == j ? 1.0 : 0.0, sum / 120, 1e-9) << i << "," << j;
    }
  }
}

TEST(MixSpaceTest, WhatSetsWorksApartCountsMoreThanWhatVariesWithinThem) {
  std::vector<FeatureValues> z;
  std::vector<std::string> work;
  threeWorks(&z, &work);
  MixSpace space = defaultMixSpace();
  space.unitLength = false;
  space.whitening = fitWhitening(z, work, space.weights, kWhiteningShrink);
  FeatureValues seed = zeros(), withinStep = zeros(), betweenStep = zeros();
  seed[0] = 1, seed[1] = 1;
  withinStep = seed, withinStep[0] += 1;
  betweenStep = seed, betweenStep[1] += 1;
  // Unwhitened the two steps are as long; whitened the step between works is longer.
  EXPECT_GT(placeDistance(placeOf(seed, space), placeOf(betweenStep, space)),
            2 * placeDistance(placeOf(seed, space), placeOf(withinStep, space)));
  // Fewer than two songs a work: nothing to fit.
  EXPECT_TRUE(fitWhitening({seed, withinStep}, {"a", "b"}, space.weights, kWhiteningShrink).empty());
}

TEST(MixSpaceTest, TheTempoHasNoSayInTheMixersSpace) {
  // Two songs alike but in tempo lie at one place, in the fitted space and in one
  // whitened anew where the works differ in tempo most.
  std::vector<FeatureValues> z;
  std::vector<std::string> work;
  threeWorks(&z, &work);
  for (std::size_t s = 0; s < z.size(); ++s) z[s][analysis::kTempo] = 3.0 * (s / 40) + 0.1 * (s % 7);
  MixSpace refitted = defaultMixSpace();
  refitted.whitening = fitWhitening(z, work, refitted.weights, kWhiteningShrink);
  FeatureValues slow = zeros(), fast = zeros();
  slow[0] = fast[0] = 1, slow[5] = fast[5] = -0.5;
  slow[analysis::kTempo] = -2, fast[analysis::kTempo] = 2;
  for (const MixSpace& space : {defaultMixSpace(), refitted}) {
    EXPECT_NEAR(0.0, placeDistance(placeOf(slow, space), placeOf(fast, space)), 1e-12);
  }
}

TEST(MixSpaceTest, SongsThatLeanTheSameWayLieTogether) {
  // Unit length: a song twice as far from the library's middle in the same
  // direction lies where the seed does; a song as far off in another, farther.
  MixSpace space = defaultMixSpace();
  FeatureValues seed = zeros(), twice = zeros(), other = zeros();
  seed[3] = 1, seed[7] = -1;
  twice[3] = 2, twice[7] = -2;
  other[3] = 1, other[7] = 1;
  const FeatureValues at = placeOf(seed, space);
  EXPECT_NEAR(0.0, placeDistance(at, placeOf(twice, space)), 1e-12);
  EXPECT_GT(placeDistance(at, placeOf(other, space)), 0.1);
  double norm = 0;
  for (double v : at) norm += v * v;
  EXPECT_NEAR(1.0, norm, 1e-12);
  // The plain space of weights measures weighted Euclidean distances.
  FeatureValues weights = zeros();
  weights[3] = 4;
  EXPECT_NEAR(2.0, placeDistance(placeOf(seed, weightedSpace(weights)), placeOf(twice, weightedSpace(weights))), 1e-12);
}

TEST(MixSpaceTest, ThePlacerPlacesAsPlaceOfDoes) {
  // Raw features of a few songs, the library's statistics of them, and the
  // mixer's own space and a plain weighted one.
  std::mt19937 random(3);
  std::normal_distribution<double> value(0.0, 1.0);
  std::vector<analysis::FeatureVector> songs(12);
  for (analysis::FeatureVector& song : songs) {
    for (std::size_t i = 0; i < kFeatureCount; ++i) song[i] = static_cast<float>(100 * (i % 3) + (1 + i % 5) * value(random));
    song[4] = 7;  // alike in every song
  }
  songs[2][analysis::kTempo] = 0;  // no clear pulse: no tempo
  const analysis::LibraryStatistics statistics = analysis::computeStatistics(songs);
  FeatureValues weights = zeros();
  weights.fill(0.5);
  for (const MixSpace& space : {defaultMixSpace(), weightedSpace(weights)}) {
    const Placer placer(space, statistics);
    for (const analysis::FeatureVector& song : songs) {
      const FeatureValues expected = placeOf(analysis::zScore(song, statistics), space);
      const FeatureValues got = placer.place(song);
      for (std::size_t i = 0; i < kFeatureCount; ++i) EXPECT_NEAR(expected[i], got[i], 1e-4) << i;
    }
  }
}

}  // namespace
}  // namespace songlib
