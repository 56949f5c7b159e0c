#include "songlib/mix_reason.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace songlib {
namespace {

using analysis::FeatureVector;

// The chroma of a song in A minor (the minor profile from A on) and in C major.
constexpr std::array<double, 12> kMinorFromTonic = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
constexpr std::array<double, 12> kMajorFromTonic = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};

SongTraits song(std::int32_t id, double tempo, int tonic = -1, bool minor = false, double tilt = 0, double lufs = -14) {
  SongTraits traits;
  traits.analysed = true;
  traits.tags.id = id;
  FeatureVector& f = traits.features;
  f[analysis::kTempo] = static_cast<float>(tempo);
  f[analysis::kMfccMean + 1] = static_cast<float>(tilt);
  f[analysis::kLoudness] = static_cast<float>(lufs);
  for (int i = 0; i < 12; ++i) {
    const auto& profile = minor ? kMinorFromTonic : kMajorFromTonic;
    // No key at all: every pitch class alike.
    f[analysis::kChromaMean + i] = tonic < 0 ? 1.0f : static_cast<float>(profile[((i - tonic) % 12 + 12) % 12]);
  }
  return traits;
}

TEST(MixReasonTest, SaysInWordsHowASongComparesWithTheSeed) {
  analysis::LibraryStatistics statistics;
  statistics.deviation[analysis::kMfccMean + 1] = 10;
  MixChoice bySound;
  bySound.basis = MixBasis::features;
  const SongTraits seed = song(1, 120, 9, true);
  const struct {
    SongTraits song;
    std::string expected;
  } cases[] = {
      {song(2, 118, 9, true), "close in sound to the seed: similar tempo (118 / 120 BPM), same key (A minor)"},
      {song(2, 121, 0, false), "close in sound to the seed: same tempo (121 BPM), related key (C major to A minor)"},
      {song(2, 240), "close in sound to the seed: double the seed's tempo (240 / 120 BPM)"},
      {song(2, 0, -1, false, -5), "close in sound to the seed: no steady beat, a little brighter"},
      {song(2, 150, -1, false, 20, -24), "close in sound to the seed: faster (150 / 120 BPM), darker, quieter"},
      {song(2, 100, 4, true, 0, -11), "close in sound to the seed: slower (100 / 120 BPM), neighbouring key (E minor to "
                                      "A minor), a little louder"},
  };
  for (const auto& c : cases) EXPECT_EQ(reasonInWords(bySound, seed, c.song, seed, statistics), c.expected);
}

TEST(MixReasonTest, NamesWhatItSharesWithTheSeedAndTheSongBefore) {
  const analysis::LibraryStatistics statistics;
  SongTraits seed = song(1, 120), before = song(2, 120), next = song(3, 120);
  seed.tags.artistKey = "a";
  before.tags.albumKey = next.tags.albumKey = "live";
  MixChoice byTags;
  byTags.basis = MixBasis::tags;
  byTags.sharedGenre = true;
  byTags.recent = true;
  EXPECT_EQ(reasonInWords(byTags, seed, next, before, statistics),
            "chosen by its tags; same genre as the seed, same album as the song before; in a recent mix, so it comes "
            "later");
  // What it shares with the seed and the song before is said once.
  MixChoice byArtist;
  byArtist.basis = MixBasis::features;
  byArtist.sharedArtist = true;
  byArtist.sharedGenre = true;
  next.tags.artistKey = "a";
  EXPECT_EQ(reasonInWords(byArtist, seed, next, seed, statistics),
            "close in sound to the seed: same tempo (120 BPM); same artist and genre as the seed");
  MixChoice byAlbum = byArtist;
  byAlbum.sharedAlbum = true;
  EXPECT_EQ(reasonInWords(byAlbum, seed, next, before, statistics),
            "close in sound to the seed: same tempo (120 BPM); same album as the seed and the song before, same genre "
            "as the seed");
  EXPECT_EQ(reasonInWords(MixChoice(), seed, seed, seed, statistics), "the song the mix is made around");
}

}  // namespace
}  // namespace songlib
