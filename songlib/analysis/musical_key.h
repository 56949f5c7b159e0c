#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "songlib/analysis/feature_vector.h"

namespace songlib::analysis {

/// The key that a chroma profile fits best.
struct MusicalKey {
  int tonic = 0;  ///< pitch class, 0 for C
  bool minor = false;
  /// The correlation with the key's profile, -1 to 1: near 1 for tonal music.
  double strength = -1;
};

/// The major or minor key whose profile (listeners' ratings of how well each degree
/// fits it) correlates best with the profile, 12 values from C on.
MusicalKey bestKey(const std::array<double, kChromaCount>& profile);

/// The key of a song from its chroma means.
MusicalKey keyOf(const FeatureVector& features);

/// "A minor", "Eb major" and the like, in ASCII (flats for the black keys but F#).
std::string keyName(const MusicalKey& key);

}  // namespace songlib::analysis
