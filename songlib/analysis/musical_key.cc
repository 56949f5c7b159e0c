/*
 * Finds the major or minor key that best matches twelve pitch-class values, and spells its name.
 * keyOf copies the chroma means out of a feature vector for bestKey, which scores all 24 pairs of
 * tonic and mode with correlation and keeps the strongest.
 */
#include "songlib/analysis/musical_key.h"

#include <cmath>

namespace songlib::analysis {
namespace {

// Listener ratings of how well each scale degree fits a major and a minor key.
constexpr std::array<double, kChromaCount> kMajorProfile = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09,
                                                            2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
constexpr std::array<double, kChromaCount> kMinorProfile = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53,
                                                            2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

/// Pearson correlation of the profile read from `tonic` on with the key profile.
double correlation(const std::array<double, kChromaCount>& profile, const std::array<double, kChromaCount>& key,
                   std::size_t tonic) {
  // Rotating the profile does not change its mean, so this pass can ignore tonic.
  double meanA = 0, meanB = 0;
  for (std::size_t i = 0; i < kChromaCount; ++i) {
    meanA += profile[i] / kChromaCount;
    meanB += key[i] / kChromaCount;
  }
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < kChromaCount; ++i) {
    // With tonic 9 (A), i = 3 reads entry 12 % 12 = 0, so C is weighed as the note three semitones
    // above A.
    const double x = profile[(i + tonic) % kChromaCount] - meanA;
    const double y = key[i] - meanB;
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

}  // namespace

MusicalKey bestKey(const std::array<double, kChromaCount>& profile) {
  MusicalKey best;
  for (std::size_t tonic = 0; tonic < kChromaCount; ++tonic) {
    for (bool minor : {false, true}) {
      const double r = correlation(profile, minor ? kMinorProfile : kMajorProfile, tonic);
      // Strictly greater, so a tie keeps the earlier candidate. An all-zero profile scores 0
      // throughout and gives C major with strength 0.
      if (r > best.strength) best = {static_cast<int>(tonic), minor, r};
    }
  }
  return best;
}

MusicalKey keyOf(const FeatureVector& features) {
  std::array<double, kChromaCount> profile{};
  for (std::size_t i = 0; i < kChromaCount; ++i) profile[i] = features[kChromaMean + i];
  return bestKey(profile);
}

std::string keyName(const MusicalKey& key) {
  static const char* const kNames[kChromaCount] = {"C", "Db", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
  // The second modulo handles negative tonics: -1 stays -1, then becomes 11, B.
  return std::string(kNames[((key.tonic % 12) + 12) % 12]) + (key.minor ? " minor" : " major");
}

}  // namespace songlib::analysis
