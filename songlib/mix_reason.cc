#include "songlib/mix_reason.h"

#include <cmath>
#include <cstdio>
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

std::string tempoWords(double song, double seed) {
  if (song <= 0 && seed <= 0) return "no steady beat, as the seed";
  if (song <= 0) return "no steady beat";
  if (seed <= 0) return "a steady beat (" + bpm(song) + " BPM) where the seed has none";
  const std::string both = " (" + bpm(song) + " / " + bpm(seed) + " BPM)";
  const double ratio = song / seed;
  if (std::abs(ratio - 1) <= 0.015) return "same tempo (" + bpm(song) + " BPM)";
  if (std::abs(ratio - 1) <= 0.10) return "similar tempo" + both;
  if (std::abs(ratio / 2 - 1) <= 0.04) return "double the seed's tempo" + both;
  if (std::abs(ratio * 2 - 1) <= 0.04) return "half the seed's tempo" + both;
  return (ratio > 1 ? "faster" : "slower") + both;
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

std::string soundWords(const SongTraits& seed, const SongTraits& song, const analysis::LibraryStatistics& statistics) {
  std::vector<std::string> parts = {tempoWords(song.features[analysis::kTempo], seed.features[analysis::kTempo])};
  for (std::string part : {keyWords(song.features, seed.features), brightnessWords(song.features, seed.features, statistics),
                           loudnessWords(song.features, seed.features)}) {
    if (!part.empty()) parts.push_back(part);
  }
  return joined(parts, ", ");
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
    parts.push_back("close in sound to the seed: " + soundWords(seed, song, statistics));
  } else {
    parts.push_back("chosen by its tags");
  }
  const std::string tags = tagWords(choice, song, previous, previous.tags.id == seed.tags.id);
  if (!tags.empty()) parts.push_back(tags);
  if (choice.recent) parts.push_back("in a recent mix, so it comes later");
  return joined(parts, "; ");
}

}  // namespace songlib
