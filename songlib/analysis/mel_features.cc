#include "songlib/analysis/mel_features.h"

#include <algorithm>
#include <cmath>

namespace songlib::analysis {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMfccFloorDb = -100;
// Rises below -70 dBFS are noise (dither, codec residue) and must not make onsets.
constexpr double kOnsetFloorDb = -70;
// The beat envelope's compression of band power: about linear below -30 dBFS, about
// logarithmic above, so that a loud drum outweighs a faint cymbal.
constexpr float kBeatCompression = 1000;

double hertzToMel(double hertz) { return 2595.0 * std::log10(1.0 + hertz / 700.0); }
double melToHertz(double mel) { return 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0); }

double powerToDb(double power, double floorDb) {
  return std::max(floorDb, 10.0 * std::log10(power + 1e-30));
}

double triangle(double f, double low, double centre, double high) {
  if (f > low && f <= centre) return (f - low) / (centre - low);
  if (f > centre && f < high) return (high - f) / (high - centre);
  return 0;
}

}  // namespace

MelFilterbank::MelFilterbank(int sampleRate) {
  const double top = hertzToMel(sampleRate / 2.0);
  std::vector<double> edges(kMelBandCount + 2);
  for (std::size_t i = 0; i < edges.size(); ++i) {
    edges[i] = melToHertz(top * static_cast<double>(i) / (kMelBandCount + 1));
  }
  for (std::size_t b = 0; b < kMelBandCount; ++b) {
    Band band;
    for (std::size_t k = 0; k < kBinCount; ++k) {
      const double w = triangle(binFrequency(k, sampleRate), edges[b], edges[b + 1], edges[b + 2]);
      if (w <= 0 && band.weights.empty()) continue;
      if (w <= 0) break;
      if (band.weights.empty()) band.firstBin = k;
      band.weights.push_back(static_cast<float>(w));
    }
    // Low bands narrower than one bin would be empty: give them their nearest bin.
    if (band.weights.empty()) {
      band.firstBin = static_cast<std::size_t>(std::lround(edges[b + 1] * kFrameSize / sampleRate));
      band.weights.push_back(1.0f);
    }
    bands_.push_back(std::move(band));
  }
}

void MelFilterbank::apply(const float* magnitudes, float* bandPower) const {
  for (std::size_t b = 0; b < bands_.size(); ++b) {
    const Band& band = bands_[b];
    // In float, which the compiler vectorises: a band sums at most a few hundred
    // positive terms.
    const float* m = magnitudes + band.firstBin;
    const float* w = band.weights.data();
    float sum = 0;
    for (std::size_t i = 0; i < band.weights.size(); ++i) sum += w[i] * m[i] * m[i];
    bandPower[b] = sum;
  }
}

MelFeatures::MelFeatures(int sampleRate)
    : filterbank_(sampleRate),
      dct_(kMfccCount, std::vector<float>(kMelBandCount)),
      bandPower_(kMelBandCount),
      bandLevel_(kMelBandCount),
      previousOnsetLevel_(kMelBandCount, static_cast<float>(kOnsetFloorDb)),
      levelChange_(kMelBandCount),
      mfcc_(kMfccCount),
      previousBeatLevel_(kMelBandCount, 0.0f) {
  // Orthonormal DCT-II of the band levels.
  for (std::size_t c = 0; c < kMfccCount; ++c) {
    const double norm = std::sqrt((c == 0 ? 1.0 : 2.0) / kMelBandCount);
    for (std::size_t b = 0; b < kMelBandCount; ++b) {
      dct_[c][b] = static_cast<float>(norm * std::cos(kPi * c * (b + 0.5) / kMelBandCount));
    }
  }
}

void MelFeatures::addFrame(const SpectrumFrame& frame) {
  filterbank_.apply(frame.magnitudes, bandPower_.data());
  double rise = 0;
  for (std::size_t b = 0; b < kMelBandCount; ++b) {
    bandLevel_[b] = static_cast<float>(powerToDb(bandPower_[b], kMfccFloorDb));
    const float onsetLevel = std::max(bandLevel_[b], static_cast<float>(kOnsetFloorDb));
    levelChange_[b] = onsetLevel - previousOnsetLevel_[b];
    rise += std::max(0.0f, levelChange_[b]);
    previousOnsetLevel_[b] = onsetLevel;
  }
  // The first frame rises from nothing; it is no onset.
  onsetEnvelope_.push_back(frame.index == 0 ? 0.0f : static_cast<float>(rise / kMelBandCount));
  double beat = 0;
  for (std::size_t b = 0; b < kMelBandCount; ++b) {
    const float level = std::log1p(kBeatCompression * bandPower_[b]);
    beat += std::max(0.0f, level - previousBeatLevel_[b]);
    previousBeatLevel_[b] = level;
  }
  beatEnvelope_.push_back(frame.index == 0 ? 0.0f : static_cast<float>(beat));
  double flux = 0;
  for (std::size_t c = 0; c < kMfccCount; ++c) {
    double sum = 0, change = 0;
    for (std::size_t b = 0; b < kMelBandCount; ++b) {
      sum += dct_[c][b] * bandLevel_[b];
      change += dct_[c][b] * levelChange_[b];
    }
    mfcc_[c].add(sum);
    // The flux leaves out the level (c0), which is loudness, not timbre, and takes
    // the bands above the onset floor only, so that noise near silence does not
    // count as a change of sound.
    if (c > 0) flux += change * change;
  }
  if (frame.index > 0) flux_.add(std::sqrt(flux));
}

void MelFeatures::write(FeatureVector& features) const {
  for (std::size_t c = 0; c < kMfccCount; ++c) {
    features[kMfccMean + c] = static_cast<float>(mfcc_[c].mean());
    features[kMfccDeviation + c] = static_cast<float>(mfcc_[c].deviation());
  }
  features[kMfccFluxDeviation] = static_cast<float>(flux_.deviation());
}

}  // namespace songlib::analysis
