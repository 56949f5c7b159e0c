/*
 * Checks the variety rules without a catalog or files: how keys are made from tags and folders,
 * how far the spacing closes for a given list of candidates, what a growing mix refuses, and how
 * the refusals read as text. The first two tests run tables of cases, each with a description that
 * is printed when it fails. The other two follow one object through a series of calls, so there
 * the order of the lines matters.
 */
#include "songlib/mix_rules.h"

#include <gtest/gtest.h>

namespace songlib {
namespace {

TEST(SonglibMixRules, UntaggedSongsCountTheirFoldersForTheRules) {
  struct Case {
    const char* what;
    const char* title;
    const char* artist;
    const char* album;
    long long root;
    const char* relPath;
    // In the cases the literals are split after the escape, because a hex escape takes in every
    // hex digit that follows, and the "ba" of "band" would become part of it.
    RuleKeys expected;  // \x1d marks a folder key
  } cases[] = {
      {"tags as they are", "song", "band", "record", 1, "A/B/x.mp3", {"song\x1f" "band", "band", "record"}},
      {"an artist without an album keeps its tags", "song", "band", "", 1, "A/B/x.mp3",
       {"song\x1f" "band", "band", ""}},
      {"an album without an artist too", "song", "", "record", 1, "A/B/x.mp3", {"", "", "record"}},
      {"neither: the folder is the album, the folder above the artist", "song", "", "", 2, "A/B/x.mp3",
       {"song\x1f\x1d" "2/A", "\x1d" "2/A", "\x1d" "2/A/B"}},
      {"a folder right below the root has no artist above it", "song", "", "", 1, "B/x.mp3",
       {"", "", "\x1d" "1/B"}},
      {"a song in the root: the root is its album", "", "", "", 3, "x.mp3", {"", "", "\x1d" "3/"}},
      {"no title: no duplicate", "", "band", "record", 1, "x.mp3", {"", "band", "record"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // folderOf() and ruleKeys() are tested as a pair: root 2 with "A/B/x.mp3" gives the folder
    // "2/A/B", hence that album and the artist "2/A".
    RuleKeys keys = ruleKeys(c.title, c.artist, c.album, folderOf(c.root, c.relPath));
    EXPECT_EQ(c.expected.duplicate, keys.duplicate);
    EXPECT_EQ(c.expected.artist, keys.artist);
    EXPECT_EQ(c.expected.album, keys.album);
  }
  // The same folder name below another root is another album.
  EXPECT_NE(ruleKeys("", "", "", folderOf(1, "A/x.mp3")).album, ruleKeys("", "", "", folderOf(2, "A/x.mp3")).album);
}

TEST(SonglibMixRules, TheSpacingClosesOnlyWhereItWouldPushFarSongsIn) {
  struct Candidate {
    const char* artist;
    const char* album;
    double distance;
  };
  struct Case {
    const char* what;
    RuleKeys seed;
    std::vector<Candidate> candidates;  // nearest first
    std::size_t slots;
    // The expected spacings; 3 and 4 are the widest, 1 means no limit.
    int artist, album;
  } cases[] = {
      {"all different: the widest", {"", "a", "x"}, {{"b", "y", 1}, {"c", "z", 2}, {"d", "w", 3}, {"e", "v", 4}}, 4, 3, 4},
      {"a song of the seed's artist waits while others nearly as near come first",
       {"", "a", ""}, {{"a", "", 1.0}, {"b", "", 1.1}, {"c", "", 1.2}, {"d", "", 1.3}}, 4, 3, 4},
      {"a soundtrack with nothing like it near: no spacing",
       {"", "a", "x"}, {{"a", "x", 1.0}, {"a", "x", 1.1}, {"a", "x", 1.2}, {"b", "y", 5}, {"c", "z", 6}}, 4, 1, 1},
      {"closer only as far as needed",
       {"", "a", ""}, {{"a", "", 1.0}, {"b", "", 1.05}, {"a", "", 1.1}, {"c", "", 1.15}, {"d", "", 3}}, 4, 2, 4},
      {"a song of the seed's artist and album: the album's spacing closes first",
       {"", "a", "x"}, {{"a", "x", 1.0}, {"b", "x", 1.05}, {"c", "x", 1.1}, {"d", "y", 5}}, 3, 3, 1},
      {"an album waits for three others",
       {"", "", "x"}, {{"", "x", 1.0}, {"", "y", 1.1}, {"", "z", 1.2}, {"", "w", 1.3}, {"", "v", 1.4}}, 5, 3, 4},
      {"songs without keys never clash", {"", "", ""}, {{"", "", 1}, {"", "", 1}, {"", "", 9}}, 3, 3, 4},
      {"too few candidates: the mix itself closes the spacing when it must", {"", "a", ""}, {{"a", "", 1}}, 5, 3, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<RuleKeys> keys;
    for (const Candidate& candidate : c.candidates) keys.push_back({"", candidate.artist, candidate.album});
    // Pointers are taken only once keys is complete, since a growing vector moves its elements.
    std::vector<const RuleKeys*> candidates;
    for (const RuleKeys& key : keys) candidates.push_back(&key);
    // Near enough means at most one and a half times as far as the song displaced. In the
    // soundtrack case the first song allowed is at distance 5 where 1.0 would stand, and 5 > 1.5,
    // so the album spacing closes from 4 to 1 and then the artist spacing from 3 to 1. In "closer
    // only as far as needed", spacing 3 brings the song at 3 into the place of the one at 1.15,
    // whose limit is 1.725; with spacing 2 the other four fill the places.
    MixSpacing spacing = chooseSpacing(c.seed, candidates, c.slots, [&](std::size_t taken, std::size_t displaced) {
      return c.candidates[taken].distance <= 1.5 * c.candidates[displaced].distance;
    });
    EXPECT_EQ(c.artist, spacing.artist);
    EXPECT_EQ(c.album, spacing.album);
  }
}

TEST(SonglibMixRules, RefusesDuplicatesAndSongsTooCloseToTheirArtistOrAlbum) {
  // Artists are compared with the last two songs, albums only with the last one.
  MixRules rules({3, 2});
  rules.add({"song\x1f" "a", "a", "x"});
  EXPECT_EQ(MixRule::duplicate, rules.refusal({"song\x1f" "a", "b", "y"}));
  EXPECT_EQ(MixRule::artist, rules.refusal({"", "a", "y"}));
  EXPECT_EQ(MixRule::album, rules.refusal({"", "b", "x"}));
  // Empty keys match nothing, not even other empty keys.
  EXPECT_EQ(MixRule::none, rules.refusal({"", "", ""}));
  rules.add({"", "b", "y"});
  EXPECT_EQ(MixRule::none, rules.refusal({"", "c", "x"}));  // the album one song back
  EXPECT_EQ(MixRule::artist, rules.refusal({"", "a", "z"}));  // the artist two songs back
  rules.add({"", "c", "z"});
  // The first song is now three back, outside both spacings, so its artist and album are free
  // again.
  EXPECT_EQ(MixRule::none, rules.refusal({"", "a", "x"}));
  EXPECT_EQ(MixRule::duplicate, rules.refusal({"song\x1f" "a", "d", "w"}));  // for the whole mix

  rules.loosen(MixRule::artist);
  // Two steps take the artist spacing from 3 to 1, where it refuses nothing; the album spacing
  // stays at 2.
  rules.loosen(MixRule::artist);
  EXPECT_EQ(1, rules.spacing().artist);
  rules.add({"", "a", "x"});
  EXPECT_EQ(MixRule::none, rules.refusal({"", "a", "y"}));
  // The album is still refused, as loosening one rule leaves the other alone.
  EXPECT_EQ(MixRule::album, rules.refusal({"", "b", "x"}));
}

TEST(SonglibMixRules, SaysWhatKeptTheRestOut) {
  MixRefusals refusals;
  EXPECT_EQ("", refusals.summary({3, 4}));
  refusals.count(MixRule::artist);
  EXPECT_EQ("the one other song is by an artist of the 2 songs before (1)", refusals.summary({3, 4}));
  // Counted in another order than the text names them: the summary puts artist, album and
  // duplicate in a fixed order.
  refusals.count(MixRule::duplicate);
  refusals.count(MixRule::album);
  refusals.count(MixRule::album);
  // The spacing is given to summary() and not stored with the counts, so the artist refusal
  // counted before now reads "the song before", for spacing 2. The total is 1 + 2 + 1 = 4.
  EXPECT_EQ("the other 4 songs are by an artist of the song before (1) or from an album of the 3 songs before (2) "
            "or another version of a song in the mix (1)",
            refusals.summary({2, 4}));
}

}  // namespace
}  // namespace songlib
