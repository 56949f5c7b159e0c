#include "songlib/mix_reason.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "songlib/analysis/musical_key.h"

namespace songlib {
namespace {

using analysis::FeatureVector;

// Keys are named only for songs whose chroma fits a key this well.
constexpr double kClearKey = 0.5;

std::string joined(const std::vector<std::string>& parts, const char* between) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : between) + part;
  return text;
}

std::string bpm(double tempo) { return std::to_string(static_cast<long>(std::lround(tempo))); }

// The song's tempo beside the seed's, as a description: the mixer does not weigh
// the tempo, so it is said after what brought the song in. Empty where neither
// song has a steady beat.
std::string tempoWords(double song, double seed) {
  if (song <= 0 && seed <= 0) return {};
  if (song <= 0) return "no steady beat (the seed " + bpm(seed) + " BPM)";
  if (seed <= 0) return bpm(song) + " BPM (the seed has no steady beat)";
  if (bpm(song) == bpm(seed)) return bpm(song) + " BPM, as the seed";
  return bpm(song) + " BPM (the seed " + bpm(seed) + ")";
}

// The aspects of a sound that the mixer weighs, each a group of features. The level
// (the loudness, the first MFCC) and the brightness (the second) are said on their
// own (loudnessWords(), brightnessWords()), so that no aspect called alike is said to
// differ in the same breath; the dynamics are how the loudness moves.
struct Aspect {
  const char* name;
  std::vector<std::pair<std::size_t, std::size_t>> features;  // first and count
};

const std::vector<Aspect>& aspects() {
  using namespace analysis;
  static const std::vector<Aspect> all = {
      {"timbre", {{kMfccMean + 2, kMfccCount - 2}, {kMfccDeviation, kMfccCount}, {kMfccFluxDeviation, 1}}},
      {"texture", {{kContrastMean, kContrastBandCount}, {kFlatnessMean, 2}, {kCentroidDeviation, 1}}},
      {"rhythm", {{kFluxMean, 2}, {kPulseClarity, 2}}},
      {"dynamics", {{kLoudnessRange, 1}, {kLowEnergyShare, 1}}},
      {"harmony", {{kChromaMean, kChromaCount}, {kChromaDeviation, 1}, {kKeyStrength, 1}}},
  };
  return all;
}

// An aspect counts as alike where the songs' features differ by at most this much,
// root mean square in the library's deviations; two songs taken at random differ by
// about 1.4 (the square root of 2).
constexpr double kAlike = 0.8;
// At most this many aspects are named, the most alike first.
constexpr std::size_t kNamedAspects = 2;

// How far apart the two songs lie in an aspect: the root mean square of their
// differences in the library's deviations (features alike in every song left out).
double aspectDistance(const Aspect& aspect, const FeatureVector& song, const FeatureVector& seed,
                      const analysis::LibraryStatistics& statistics) {
  double sum = 0;
  int count = 0;
  for (const auto& [first, size] : aspect.features) {
    for (std::size_t i = first; i < first + size && i < analysis::kFeatureCount; ++i) {
      if (statistics.deviation[i] <= 0) continue;
      const double d = (song[i] - seed[i]) / statistics.deviation[i];
      if (!std::isfinite(d)) continue;
      sum += d * d;
      ++count;
    }
  }
  return count ? std::sqrt(sum / count) : HUGE_VAL;
}

// "alike in timbre and rhythm": the aspects in which the song is nearest the seed,
// those alike; empty when none is.
std::string aspectWords(const FeatureVector& song, const FeatureVector& seed,
                        const analysis::LibraryStatistics& statistics) {
  std::vector<std::pair<double, const char*>> alike;
  for (const Aspect& aspect : aspects()) {
    const double d = aspectDistance(aspect, song, seed, statistics);
    if (d <= kAlike) alike.push_back({d, aspect.name});
  }
  std::sort(alike.begin(), alike.end());
  if (alike.size() > kNamedAspects) alike.resize(kNamedAspects);
  std::vector<std::string> names;
  for (const auto& [d, name] : alike) names.push_back(name);
  return names.empty() ? std::string() : "alike in " + joined(names, " and ");
}

std::string keyWords(const FeatureVector& song, const FeatureVector& seed) {
  const analysis::MusicalKey a = analysis::keyOf(song), b = analysis::keyOf(seed);
  if (a.strength < kClearKey || b.strength < kClearKey) return {};
  const int apart = ((a.tonic - b.tonic) % 12 + 12) % 12;
  if (a.minor == b.minor && apart == 0) return "same key (" + analysis::keyName(a) + ")";
  // A minor key and the major key three semitones up share their notes.
  const bool relative = a.minor != b.minor && apart == (a.minor ? 9 : 3);
  if (relative) return "related key (" + analysis::keyName(a) + " to " + analysis::keyName(b) + ")";
  if (a.minor == b.minor && (apart == 5 || apart == 7)) {
    return "neighbouring key (" + analysis::keyName(a) + " to " + analysis::keyName(b) + ")";
  }
  return {};
}

/// "a little brighter" and the like: the first MFCC (low against high bands) in the
/// library's deviations; higher is darker.
std::string brightnessWords(const FeatureVector& song, const FeatureVector& seed,
                            const analysis::LibraryStatistics& statistics) {
  const std::size_t tilt = analysis::kMfccMean + 1;
  if (statistics.deviation[tilt] <= 0) return {};
  const double darker = (song[tilt] - seed[tilt]) / statistics.deviation[tilt];
  if (std::abs(darker) < 0.4) return {};
  const char* way = darker > 0 ? "darker" : "brighter";
  return std::abs(darker) < 1 ? std::string("a little ") + way : std::string(way);
}

std::string loudnessWords(const FeatureVector& song, const FeatureVector& seed) {
  const double louder = song[analysis::kLoudness] - seed[analysis::kLoudness];
  if (!std::isfinite(louder) || std::abs(louder) < 2) return {};
  const char* way = louder > 0 ? "louder" : "quieter";
  return std::abs(louder) < 5 ? std::string("a little ") + way : std::string(way);
}

// "close in sound to the seed: alike in timbre and rhythm, same key (A minor), a
// little brighter": what brought the song in, then how it differs.
std::string soundWords(const SongTraits& seed, const SongTraits& song, const analysis::LibraryStatistics& statistics) {
  std::vector<std::string> parts;
  for (std::string part : {aspectWords(song.features, seed.features, statistics), keyWords(song.features, seed.features),
                           brightnessWords(song.features, seed.features, statistics),
                           loudnessWords(song.features, seed.features)}) {
    if (!part.empty()) parts.push_back(part);
  }
  return "close in sound to the seed" + (parts.empty() ? std::string() : ": " + joined(parts, ", "));
}

bool same(const std::string& a, const std::string& b) { return !a.empty() && a == b; }

std::string tagWords(const MixChoice& choice, const SongTraits& song, const SongTraits& previous, bool previousIsSeed) {
  const bool albumBefore = !previousIsSeed && same(song.tags.albumKey, previous.tags.albumKey);
  const bool artistBefore = !previousIsSeed && !albumBefore && same(song.tags.artistKey, previous.tags.artistKey);
  // The album (or else the artist) it shares with the seed, said once with the song
  // before when that shares it too; then the genre.
  std::vector<std::string> parts;
  const char* shared = choice.sharedAlbum ? "album" : choice.sharedArtist ? "artist" : nullptr;
  const bool alsoBefore = (choice.sharedAlbum && albumBefore) || (!choice.sharedAlbum && choice.sharedArtist && artistBefore);
  std::string withSeed;
  if (shared) withSeed = std::string(shared) + (choice.sharedGenre && !alsoBefore ? " and genre" : "");
  else if (choice.sharedGenre) withSeed = "genre";
  if (!withSeed.empty()) parts.push_back("same " + withSeed + " as the seed" + (alsoBefore ? " and the song before" : ""));
  if (alsoBefore && choice.sharedGenre) parts.push_back("same genre as the seed");
  if (!alsoBefore && albumBefore) parts.push_back("same album as the song before");
  if (!alsoBefore && artistBefore) parts.push_back("same artist as the song before");
  return joined(parts, ", ");
}

}  // namespace

std::string soundInWords(const analysis::FeatureVector& features) {
  const double tempo = features[analysis::kTempo];
  const analysis::MusicalKey key = analysis::keyOf(features);
  char loudness[32];
  std::snprintf(loudness, sizeof loudness, "%.1f LUFS", features[analysis::kLoudness]);
  return (tempo > 0 ? bpm(tempo) + " BPM" : std::string("no steady beat")) + ", " +
         (key.strength >= kClearKey ? analysis::keyName(key) : std::string("no clear key")) + ", " + loudness;
}

std::string reasonInWords(const MixChoice& choice, const SongTraits& seed, const SongTraits& song,
                          const SongTraits& previous, const analysis::LibraryStatistics& statistics) {
  if (choice.basis == MixBasis::seed) return "the song the mix is made around";
  std::vector<std::string> parts;
  if (choice.basis == MixBasis::features && song.analysed && seed.analysed) {
    parts.push_back(soundWords(seed, song, statistics));
    const std::string tempo = tempoWords(song.features[analysis::kTempo], seed.features[analysis::kTempo]);
    if (!tempo.empty()) parts.push_back(tempo);
  } else {
    parts.push_back("chosen by its tags");
  }
  const std::string tags = tagWords(choice, song, previous, previous.tags.id == seed.tags.id);
  if (!tags.empty()) parts.push_back(tags);
  if (choice.recent) parts.push_back("in a recent mix, so it comes later");
  return joined(parts, "; ");
}

}  // namespace songlib
