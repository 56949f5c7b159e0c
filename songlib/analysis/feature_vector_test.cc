/*
 * Pins down the two stored forms of a feature vector, its names and its blob. Names are checked in
 * both directions over the whole index range and then literally at the edges of the groups. Blobs
 * are checked by a round trip, by the exact bytes of one value and by sizes that must be refused.
 */
#include "songlib/analysis/feature_vector.h"

#include <gtest/gtest.h>

#include <set>

namespace songlib::analysis {
namespace {

TEST(FeatureVectorTest, EveryFieldHasOneUniqueNameThatLeadsBack) {
  std::set<std::string> names;
  for (std::size_t i = 0; i < kFeatureCount; ++i) {
    const std::string name = featureName(i);
    // An empty name is what an index without a case in the name switch would yield, so a feature
    // added without one stops here.
    ASSERT_FALSE(name.empty()) << "index " << i;
    EXPECT_TRUE(names.insert(name).second) << name;
    EXPECT_EQ(featureIndex(name), i) << name;
  }
  EXPECT_EQ(featureName(kFeatureCount), "");
  EXPECT_EQ(featureIndex("no_such_feature"), std::nullopt);
}

TEST(FeatureVectorTest, NamesOfGroupMembersCountFromTheGroupStart) {
  const struct {
    std::size_t index;
    const char* name;
  } cases[] = {
      {kMfccMean, "mfcc_mean_0"},
      {kMfccMean + 12, "mfcc_mean_12"},
      {kMfccDeviation, "mfcc_deviation_0"},
      {kCentroidDeviation, "centroid_deviation_hz"},
      {kTempo, "tempo_bpm"},
      {kChromaMean, "chroma_mean_C"},
      {kChromaMean + 9, "chroma_mean_A"},
      {kChromaDeviation, "chroma_deviation"},
      {kContrastMean, "contrast_mean_0"},
      {kContrastMean + 6, "contrast_mean_6"},
      {kLowEnergyShare, "low_energy_share"},
      {kMfccFluxDeviation, "mfcc_flux_deviation"},
  };
  for (const auto& c : cases) EXPECT_EQ(featureName(c.index), c.name);
}

TEST(FeatureVectorTest, BlobKeepsEveryValueExactly) {
  FeatureVector vector;
  for (std::size_t i = 0; i < kFeatureCount; ++i) vector[i] = -3.25f + 1.0e-3f * float(i * i);
  // A value this small would be lost by rounding or fixed decimals; the comparison of the vectors
  // is exact.
  vector[kLoudness] = -1.0e-30f;
  const std::string blob = encodeFeatures(vector);
  EXPECT_EQ(blob.size(), kFeatureCount * 4);
  EXPECT_EQ(decodeFeatures(blob), vector);
  // Little-endian IEEE: 1.0f is 00 00 80 3f.
  FeatureVector one;
  one[0] = 1.0f;
  // The length is given because the text starts with a zero byte, at which a plain C string would
  // end.
  EXPECT_EQ(encodeFeatures(one).substr(0, 4), std::string("\x00\x00\x80\x3f", 4));
}

TEST(FeatureVectorTest, BlobOfAnotherSizeIsRefused) {
  const std::string blob = encodeFeatures(FeatureVector{});
  // One whole float too few, then one too many: both sizes are still multiples of four, so only
  // the exact count can refuse them.
  EXPECT_EQ(decodeFeatures(blob.substr(4)), std::nullopt);
  EXPECT_EQ(decodeFeatures(blob + "abcd"), std::nullopt);
  EXPECT_EQ(decodeFeatures(""), std::nullopt);
}

}  // namespace
}  // namespace songlib::analysis
