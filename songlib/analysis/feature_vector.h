#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>

namespace songlib::analysis {

/// Version of the analysis. Raised whenever anything changes that alters the values
/// of a feature vector (decoding, frame sizes, a formula, the order of the fields), so
/// the catalog can tell stale vectors and analyse those songs again.
constexpr int kAnalysisVersion = 7;

constexpr std::size_t kMfccCount = 13;
constexpr std::size_t kChromaCount = 12;
constexpr std::size_t kContrastBandCount = 7;

/// Index of each feature in FeatureVector::values. The order is fixed for one
/// kAnalysisVersion; featureName() gives the stored name of each index. Only what
/// the mixer weighs is kept: features that told no styles apart in labelled music
/// (bench/mixer/mix_weight_fit.cc) are neither computed nor stored.
enum FeatureIndex : std::size_t {
  kMfccMean = 0,                          // kMfccCount values
  kMfccDeviation = kMfccMean + kMfccCount,  // kMfccCount values
  kCentroidDeviation = kMfccDeviation + kMfccCount,
  kFlatnessMean,
  kFlatnessDeviation,
  kFluxMean,
  kFluxDeviation,
  kTempo,
  kPulseClarity,
  kOnsetRate,
  kLoudness,
  kLoudnessRange,
  kKeyStrength,
  kChromaMean,                            // kChromaCount values, C first
  kChromaDeviation = kChromaMean + kChromaCount,
  kContrastMean,                          // kContrastBandCount values, lowest band first
  kLowEnergyShare = kContrastMean + kContrastBandCount,
  kMfccFluxDeviation,
  kFeatureCount
};

/// One song's sound, as plain numbers in the order of FeatureIndex. Units: centroid
/// in Hz, tempo in beats per minute, onset rate per second, loudness in LUFS,
/// loudness range in LU, spectral contrast in dB; the others are unit-free. Low-energy
/// share: the share of frames quieter (by RMS) than the song's mean frame. MFCC flux (its
/// deviation over the song): the distance from one frame's MFCCs (without the level, c0) to the next, how fast
/// the timbre changes.
struct FeatureVector {
  std::array<float, kFeatureCount> values{};

  float& operator[](std::size_t index) { return values[index]; }
  float operator[](std::size_t index) const { return values[index]; }
  bool operator==(const FeatureVector& other) const { return values == other.values; }
  bool operator!=(const FeatureVector& other) const { return !(*this == other); }
};

/// The stored name of a feature, e.g. "mfcc_mean_0", "tempo_bpm", "chroma_mean_A";
/// an empty text for an index at or past kFeatureCount.
std::string featureName(std::size_t index);

/// The index whose featureName() is name, or nothing.
std::optional<std::size_t> featureIndex(const std::string& name);

/// The values as a blob for the catalog: kFeatureCount 32-bit IEEE floats,
/// little-endian, in index order.
std::string encodeFeatures(const FeatureVector& vector);

/// The vector stored by encodeFeatures(), or nothing when the blob has the wrong size
/// (a vector of another analysis version with another field count).
std::optional<FeatureVector> decodeFeatures(const std::string& blob);
/// The same from size bytes at bytes into *vector; false (vector unchanged) for a
/// blob of the wrong size.
bool decodeFeatures(const void* bytes, std::size_t size, FeatureVector* vector);

}  // namespace songlib::analysis
