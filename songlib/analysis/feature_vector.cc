/*
 * Gives each index of a feature vector its stored name and turns whole vectors into byte blobs and
 * back. Grouped features get a prefix and a member number or pitch class, the rest a name from a
 * switch, and the reverse lookup searches those same names. Blobs are little-endian on every
 * machine, so decoding copies them straight where the byte order matches and reassembles each
 * value elsewhere.
 */
#include "songlib/analysis/feature_vector.h"

#include <cstdint>
#include <cstring>

namespace songlib::analysis {
namespace {

bool littleEndian() {
  std::uint32_t one = 1;
  unsigned char first = 0;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

const char* const kPitchClassNames[kChromaCount] = {"C",  "Cs", "D",  "Ds", "E",  "F",
                                                    "Fs", "G",  "Gs", "A",  "As", "B"};

// The empty default is also what featureName() returns for an index past the last feature.
const char* scalarFeatureName(std::size_t index) {
  switch (index) {
    case kCentroidDeviation: return "centroid_deviation_hz";
    case kFlatnessMean: return "flatness_mean";
    case kFlatnessDeviation: return "flatness_deviation";
    case kFluxMean: return "flux_mean";
    case kFluxDeviation: return "flux_deviation";
    case kTempo: return "tempo_bpm";
    case kPulseClarity: return "pulse_clarity";
    case kOnsetRate: return "onset_rate";
    case kLoudness: return "loudness_lufs";
    case kLoudnessRange: return "loudness_range_lu";
    case kKeyStrength: return "key_strength";
    case kChromaDeviation: return "chroma_deviation";
    case kLowEnergyShare: return "low_energy_share";
    case kMfccFluxDeviation: return "mfcc_flux_deviation";
    default: return "";
  }
}

}  // namespace

std::string featureName(std::size_t index) {
  // The tests run in index order, so each of the first two needs only an upper bound: index 13
  // fails the first and becomes "mfcc_deviation_0". The later groups have scalars before them and
  // need both bounds.
  if (index < kMfccDeviation) return "mfcc_mean_" + std::to_string(index - kMfccMean);
  if (index < kCentroidDeviation) return "mfcc_deviation_" + std::to_string(index - kMfccDeviation);
  if (index >= kChromaMean && index < kChromaDeviation) {
    return std::string("chroma_mean_") + kPitchClassNames[index - kChromaMean];
  }
  if (index >= kContrastMean && index < kLowEnergyShare) {
    return "contrast_mean_" + std::to_string(index - kContrastMean);
  }
  return scalarFeatureName(index);
}

std::optional<std::size_t> featureIndex(const std::string& name) {
  // Searching through featureName() leaves no second table to keep in step, at the cost of
  // building up to kFeatureCount strings per call.
  for (std::size_t i = 0; i < kFeatureCount; ++i) {
    if (featureName(i) == name) return i;
  }
  return std::nullopt;
}

std::string encodeFeatures(const FeatureVector& vector) {
  std::string blob(kFeatureCount * 4, '\0');
  for (std::size_t i = 0; i < kFeatureCount; ++i) {
    std::uint32_t bits;
    std::memcpy(&bits, &vector.values[i], 4);
    // Shifting takes the bytes by value, lowest first, whatever the machine's own order: 1.0f is
    // 0x3F800000 and is written as 00 00 80 3F.
    for (int b = 0; b < 4; ++b) blob[i * 4 + b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
  }
  return blob;
}

bool decodeFeatures(const void* bytes, std::size_t size, FeatureVector* vector) {
  static_assert(sizeof(float) == 4, "the blob holds 32-bit floats");
  // Checked before anything is written, so a refused blob leaves *vector as it was.
  if (size != kFeatureCount * 4) return false;
  // The blob's byte order is this machine's own: the values are its bytes.
  if (littleEndian()) {
    std::memcpy(vector->values.data(), bytes, size);
    return true;
  }
  const auto* in = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < kFeatureCount; ++i) {
    std::uint32_t bits = 0;
    // The cast comes before the shift because a plain byte would be promoted to int, where a top
    // byte of 0x80 or more shifted by 24 reaches the sign bit.
    for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(in[i * 4 + b]) << (8 * b);
    std::memcpy(&vector->values[i], &bits, 4);
  }
  return true;
}

std::optional<FeatureVector> decodeFeatures(const std::string& blob) {
  FeatureVector vector;
  if (!decodeFeatures(blob.data(), blob.size(), &vector)) return std::nullopt;
  return vector;
}

}  // namespace songlib::analysis
