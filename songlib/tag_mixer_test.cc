/*
 * Checks the tag mix on small hand-made pools, with no catalog behind them. One test calls
 * tagScore() directly; the others use the tagMix() overload that copies its pool and fills nothing
 * in, so title keys and folders must already be in the profiles. Expected orders follow from the
 * score weights and the spacing rules together, so changing either can move them.
 */
#include "songlib/tag_mixer.h"

#include <gtest/gtest.h>

#include <set>

namespace songlib {
namespace {

// The weights add up: the last candidate shares everything and gets 8 + 4 + 2 + 1 = 15. The year
// term loses a tenth per year, so 1995 against 1990 gives (10 - 5) / 10 = 0.5, and 2005, 15 years
// off, gives nothing.
TEST(SonglibTagMixer, ScoresGenreThenArtistThenAlbumThenYear) {
  TagProfile seed{1, "a", "x", "rock", 1990};
  struct Case {
    TagProfile candidate;
    double score;
  } cases[] = {
      {{2, "b", "y", "rock", 0}, 8},
      {{3, "a", "y", "pop", 0}, 4},
      {{4, "b", "x", "pop", 0}, 2},
      {{5, "b", "y", "pop", 1990}, 1},
      {{6, "b", "y", "pop", 1995}, 0.5},
      {{7, "b", "y", "pop", 2005}, 0},
      {{8, "", "", "", 0}, 0},
      {{9, "a", "x", "rock", 1990}, 15},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.score, tagScore(seed, c.candidate)) << c.candidate.id;
  // Two empty tags compare equal but must not count as shared.
  TagProfile empty{1, "", "", "", 0};
  EXPECT_DOUBLE_EQ(0, tagScore(empty, TagProfile{2, "", "", "", 0}));
}

// With minutes at 0 the size, which counts the seed, sets the limit.
std::vector<std::int32_t> ids(const TagProfile& seed, const std::vector<TagProfile>& pool, int size) {
  return idsOf(tagMix(seed, pool, {seed.id, size, 0}).choices);
}

TEST(SonglibTagMixer, PutsTheSeedFirstAndRanksTheRest) {
  TagProfile seed{10, "a", "x", "rock", 1990};
  std::vector<TagProfile> pool = {
      {10, "a", "x", "rock", 1990}, {11, "c", "", "pop", 1990}, {12, "b", "", "rock", 0},
      {13, "d", "", "jazz", 0},     {14, "e", "", "rock", 1991},
  };
  // Song 14 scores 8.9, 12 scores 8, 11 gets 1 for its year alone and 13 nothing; the pool runs
  // out before 20.
  EXPECT_EQ((std::vector<std::int32_t>{10, 14, 12, 11, 13}), ids(seed, pool, 20));
  EXPECT_EQ((std::vector<std::int32_t>{10, 14, 12}), ids(seed, pool, 3));
  EXPECT_EQ((std::vector<std::int32_t>{10}), ids(seed, {}, 20));
}

TEST(SonglibTagMixer, KeepsTheVarietyRules) {
  // Scores fall with the id (the year), so without the rules the mix would follow it.
  // Each song in a folder of its own, which no rule shares.
  auto song = [](std::int32_t id, const char* artist, const char* album, const char* title) {
    return TagProfile{id, artist, album, "rock", 2000 - id, 0, title, "1/" + std::to_string(id)};
  };
  // Spacing may put a song forward only if it scores at most 7 below the one it displaces. Song 2
  // by the seed's artist scores 12.9: the pop song 4 with 0.7 is too far below, the rock song 4
  // with 8.7 is not.
  struct Case {
    const char* rule;
    std::vector<TagProfile> pool;  // the seed first
    int size;
    std::vector<std::int32_t> expected;
    std::string stoppedBy;
  } cases[] = {
      {"an artist at most once in any three songs",
       {song(1, "a", "", ""), song(2, "a", "", ""), song(3, "b", "", ""), song(4, "c", "", ""),
        song(5, "d", "", ""), song(6, "e", "", "")},
       6, {1, 3, 4, 2, 5, 6}, ""},
      {"the others of the seed's genre by the seed's artist: no artist spacing",
       {song(1, "a", "", ""), song(2, "a", "", ""), song(3, "a", "", ""), {4, "b", "", "pop", 1996}},
       4, {1, 2, 3, 4}, ""},
      {"another artist of the genre may stand in",
       {song(1, "a", "", ""), song(2, "a", "", ""), song(3, "a", "", ""), song(4, "b", "", "")},
       4, {1, 4, 2, 3}, ""},
      {"an album at most once in any four songs",
       {song(1, "a", "x", ""), song(2, "b", "x", ""), song(3, "c", "y", ""), song(4, "d", "z", ""),
        song(5, "e", "w", ""), song(6, "f", "v", "")},
       6, {1, 3, 4, 5, 2, 6}, ""},
      {"the same title by the same artist is the same song",
       {song(1, "a", "one", "song"), song(2, "a", "two", "song"), song(3, "b", "", "song"), song(4, "c", "", "")},
       10, {1, 3, 4}, "the one other song is another version of a song in the mix (1)"},
      {"a small library", {song(1, "a", "", ""), song(2, "b", "", "")}, 10, {1, 2},
       "the library has only 2 songs to mix by their tags"},
      {"a library of one song", {song(1, "a", "", "")}, 10, {1}, "the library has only 1 song to mix by their tags"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    Mix mix = tagMix(c.pool[0], c.pool, {1, c.size, 0});
    EXPECT_EQ(c.expected, idsOf(mix.choices));
    EXPECT_EQ(c.stoppedBy, mix.stoppedBy);
  }
}

TEST(SonglibTagMixer, TiesAreOrderedDifferentlyPerSeed) {
  std::vector<TagProfile> pool;
  // Sharing just the genre, the candidates all score 8, so the tie order alone ranks them.
  for (std::int32_t id = 1; id <= 50; ++id) pool.push_back({id, "artist" + std::to_string(id), "", "rock", 0});
  std::vector<std::int32_t> first = ids(pool[0], pool, 10);
  std::vector<std::int32_t> second = ids(pool[1], pool, 10);
  EXPECT_EQ(first, ids(pool[0], pool, 10));
  // The mixes open with different seeds, so only the songs after them are compared.
  EXPECT_NE(std::vector<std::int32_t>(first.begin() + 1, first.end()),
            std::vector<std::int32_t>(second.begin() + 1, second.end()));
}

}  // namespace
}  // namespace songlib
