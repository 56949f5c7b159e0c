#include "songlib/tag_mixer.h"

#include <gtest/gtest.h>

#include <set>

namespace songlib {
namespace {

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
  TagProfile empty{1, "", "", "", 0};
  EXPECT_DOUBLE_EQ(0, tagScore(empty, TagProfile{2, "", "", "", 0}));
}

TEST(SonglibTagMixer, PutsTheSeedFirstAndRanksTheRest) {
  TagProfile seed{10, "a", "x", "rock", 1990};
  std::vector<TagProfile> pool = {
      {10, "a", "x", "rock", 1990}, {11, "c", "", "pop", 1990}, {12, "b", "", "rock", 0},
      {13, "d", "", "jazz", 0},     {14, "e", "", "rock", 1991},
  };
  std::vector<std::int32_t> mix = tagMix(seed, pool, 20);
  EXPECT_EQ((std::vector<std::int32_t>{10, 14, 12, 11, 13}), mix);
  EXPECT_EQ((std::vector<std::int32_t>{10, 14, 12}), tagMix(seed, pool, 3));
  EXPECT_EQ((std::vector<std::int32_t>{10}), tagMix(seed, {}, 20));
}

TEST(SonglibTagMixer, NeverPlaysOneArtistTwiceInARow) {
  TagProfile seed{1, "a", "one", "rock", 0};
  std::vector<TagProfile> pool = {{2, "a", "one", "rock", 0}, {3, "a", "one", "rock", 0},
                                  {4, "a", "one", "rock", 0}, {5, "b", "", "rock", 0},
                                  {6, "", "", "rock", 0},     {7, "", "", "rock", 0}};
  std::vector<std::int32_t> mix = tagMix(seed, pool, 20);
  std::map<std::int32_t, std::string> artist;
  for (const auto& p : pool) artist[p.id] = p.artistKey;
  artist[1] = "a";
  std::set<std::int32_t> seen;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    EXPECT_TRUE(seen.insert(mix[i]).second) << "twice: " << mix[i];
    if (i > 0 && !artist[mix[i]].empty()) {
      EXPECT_NE(artist[mix[i - 1]], artist[mix[i]]) << i;
    }
  }
  // Three more songs of a, but only three others to put between them.
  EXPECT_EQ(7u, mix.size());
  EXPECT_EQ(1, mix[0]);
}

TEST(SonglibTagMixer, TiesAreOrderedDifferentlyPerSeed) {
  std::vector<TagProfile> pool;
  for (std::int32_t id = 1; id <= 50; ++id) pool.push_back({id, "artist" + std::to_string(id), "", "rock", 0});
  std::vector<std::int32_t> first = tagMix(pool[0], pool, 10);
  std::vector<std::int32_t> second = tagMix(pool[1], pool, 10);
  EXPECT_EQ(first, tagMix(pool[0], pool, 10));
  EXPECT_NE(std::vector<std::int32_t>(first.begin() + 1, first.end()),
            std::vector<std::int32_t>(second.begin() + 1, second.end()));
}

}  // namespace
}  // namespace songlib
