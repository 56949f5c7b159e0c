/*
 * Checks the sentences that reasonInWords() builds, comparing whole strings, so that wording,
 * order and separators are all pinned. Songs are made by hand as SongTraits: song() sets tempo,
 * key, brightness and loudness, while apartBut() places a song at chosen distances from a seed.
 * The deviations in LibraryStatistics decide what can be said, since a feature without a positive
 * deviation is left out of the aspects and the brightness. The first two tests go through the
 * sound, the last through the tags and the song before.
 */
#include "songlib/mix_reason.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <utility>
#include <vector>

namespace songlib {
namespace {

using analysis::FeatureVector;

// The chroma of a song in A minor (the minor profile from A on) and in C major.
constexpr std::array<double, 12> kMinorFromTonic = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};
constexpr std::array<double, 12> kMajorFromTonic = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};

// The id matters beyond telling songs apart: reasonInWords() takes the previous song for the seed
// when their ids are equal. A negative tonic makes a song without a clear key, and a tempo of 0
// one without a steady beat.
SongTraits song(std::int32_t id, double tempo, int tonic = -1, bool minor = false, double tilt = 0, double lufs = -14) {
  SongTraits traits;
  traits.analysed = true;
  traits.tags.id = id;
  FeatureVector& f = traits.features;
  f[analysis::kTempo] = static_cast<float>(tempo);
  f[analysis::kMfccMean + 1] = static_cast<float>(tilt);
  f[analysis::kLoudness] = static_cast<float>(lufs);
  // Turns the profile so that its first value falls on the tonic. For A minor (tonic 9), pitch
  // class 9 takes profile[0], and pitch class 0 takes profile[3], since (0 - 9) % 12 + 12 is 3.
  // The added 12 is needed because % keeps the minus sign.
  for (int i = 0; i < 12; ++i) {
    const auto& profile = minor ? kMinorFromTonic : kMajorFromTonic;
    // No key at all: every pitch class alike.
    f[analysis::kChromaMean + i] = tonic < 0 ? 1.0f : static_cast<float>(profile[((i - tonic) % 12 + 12) % 12]);
  }
  return traits;
}

// Only the second MFCC is given a deviation, and no aspect includes it, so no "alike in" is
// expected. With a deviation of 10, a tilt of -5 is half a deviation, "a little brighter", and 20
// is two, "darker". C major against A minor is 3 semitones up, a related key; E minor is 7 up, a
// neighbouring one.
TEST(MixReasonTest, SaysInWordsHowASongComparesWithTheSeed) {
  analysis::LibraryStatistics statistics;
  statistics.deviation[analysis::kMfccMean + 1] = 10;
  MixChoice bySound;
  bySound.basis = MixBasis::features;
  const SongTraits seed = song(1, 120, 9, true);
  const SongTraits beatless = song(1, 0, 9, true);
  const struct {
    SongTraits seed, song;
    std::string expected;
  } cases[] = {
      {seed, song(2, 118, 9, true), "close in sound to the seed: same key (A minor); 118 BPM (the seed 120)"},
      {seed, song(2, 120.3, 0, false), "close in sound to the seed: related key (C major to A minor); 120 BPM, as the seed"},
      {seed, song(2, 0, -1, false, -5), "close in sound to the seed: a little brighter; no steady beat (the seed 120 BPM)"},
      {seed, song(2, 150, -1, false, 20, -24), "close in sound to the seed: darker, quieter; 150 BPM (the seed 120)"},
      {seed, song(2, 100, 4, true, 0, -11), "close in sound to the seed: neighbouring key (E minor to A minor), a little "
                                            "louder; 100 BPM (the seed 120)"},
      {beatless, song(2, 118), "close in sound to the seed; 118 BPM (the seed has no steady beat)"},
      {beatless, song(2, 0), "close in sound to the seed"},
  };
  // The seed is also passed as the song before, as for the first song of a mix.
  for (const auto& c : cases) EXPECT_EQ(reasonInWords(bySound, c.seed, c.song, c.seed, statistics), c.expected);
}

// A song apart from the seed by distance in every feature but those of the aspects
// given, in which it lies by the distance given beside them.
SongTraits apartBut(const std::vector<std::pair<std::vector<std::size_t>, double>>& near, double distance = 2) {
  SongTraits traits = song(2, 0);
  // Drops what song() set, so that the distances alone place the song.
  traits.features = FeatureVector();
  for (float& value : traits.features.values) value = static_cast<float>(distance);
  for (const auto& [features, d] : near) {
    for (std::size_t i : features) traits.features[i] = static_cast<float>(d);
  }
  // Must come after the fill, which would otherwise leave a tempo of 2 and add words about the
  // beat.
  traits.features[analysis::kTempo] = 0;  // no beat, as the seed
  return traits;
}

std::vector<std::size_t> range(std::size_t first, std::size_t count) {
  std::vector<std::size_t> indices;
  for (std::size_t i = first; i < first + count; ++i) indices.push_back(i);
  return indices;
}

TEST(MixReasonTest, NamesTheAspectsInWhichTheSongIsMostAlikeTheSeed) {
  using namespace analysis;
  LibraryStatistics statistics;
  // With every deviation 1, a difference in a feature is already its distance in deviations, so
  // the numbers in the cases compare directly with kAlike (0.8).
  statistics.deviation.fill(1);
  SongTraits seed = song(1, 0);
  // Without this the seed would keep its -14 LUFS, and a song at 2 would be 16 apart: "louder",
  // not "a little louder".
  seed.features = FeatureVector();
  MixChoice bySound;
  bySound.basis = MixBasis::features;
  // These lists must cover the same features as aspects(): one left at distance 2 could lift the
  // root mean square above 0.8 and lose the aspect.
  std::vector<std::size_t> timbre = range(kMfccMean + 2, kMfccCount - 2), timbreDeviation = range(kMfccDeviation, kMfccCount);
  timbre.insert(timbre.end(), timbreDeviation.begin(), timbreDeviation.end());
  timbre.push_back(kMfccFluxDeviation);
  const std::vector<std::size_t> rhythm = {kFluxMean, kFluxDeviation, kPulseClarity, kOnsetRate};
  const std::vector<std::size_t> dynamics = {kLoudnessRange, kLowEnergyShare};
  // Brightness (the second MFCC) and loudness apart by 2 deviations and 2 LU.
  const struct {
    SongTraits song;
    std::string expected;
  } cases[] = {
      {apartBut({{timbre, 0}, {rhythm, 0.5}}), "close in sound to the seed: alike in timbre and rhythm, darker, a little "
                                                "louder"},
      // Of three aspects alike, the two most alike.
      {apartBut({{dynamics, 0.7}, {timbre, 0.3}, {rhythm, 0.1}}), "close in sound to the seed: alike in rhythm and "
                                                                  "timbre, darker, a little louder"},
      // Nearer than the rest, but no nearer than two songs taken at random.
      {apartBut({{timbre, 1.2}}, 3), "close in sound to the seed: darker, a little louder"},
  };
  for (const auto& c : cases) EXPECT_EQ(reasonInWords(bySound, seed, c.song, seed, statistics), c.expected);
}

TEST(MixReasonTest, NamesWhatItSharesWithTheSeedAndTheSongBefore) {
  const analysis::LibraryStatistics statistics;
  SongTraits seed = song(1, 120), before = song(2, 120), next = song(3, 120);
  // The keys only matter against the song before; what is shared with the seed is read from the
  // flags of MixChoice.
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
  // Both artist keys are "a", yet the artist is named once, because the song before is the seed.
  EXPECT_EQ(reasonInWords(byArtist, seed, next, seed, statistics),
            "close in sound to the seed; 120 BPM, as the seed; same artist and genre as the seed");
  MixChoice byAlbum = byArtist;
  byAlbum.sharedAlbum = true;
  // The shared album takes precedence over the shared artist, which goes unsaid. As the song
  // before is on that album too, the genre gets a part of its own: it is claimed for the seed
  // only.
  EXPECT_EQ(reasonInWords(byAlbum, seed, next, before, statistics),
            "close in sound to the seed; 120 BPM, as the seed; same album as the seed and the song before, same genre "
            "as the seed");
  EXPECT_EQ(reasonInWords(MixChoice(), seed, seed, seed, statistics), "the song the mix is made around");
}

}  // namespace
}  // namespace songlib
