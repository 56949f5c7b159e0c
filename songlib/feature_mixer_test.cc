#include "songlib/feature_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "songlib/catalog_library.h"
#include "songlib/tag_mixer.h"
#include "testing/mix_audit.h"
#include "testing/temp_dir.h"

namespace songlib {
namespace {

using analysis::FeatureVector;
using testing_support::TempDir;

// A song of a test library: its tags and where it lies in sound (pace, stored as
// the onset rate, and loudness; every other feature is alike in all songs).
struct TestSong {
  std::string artist;
  std::string album;
  std::string title;
  double pace = 120;
  double loudness = -10;
  int minutes = 4;
  std::string genre;
  std::string folder;  // below the music folder; empty: the music folder itself
};

// A real catalog whose songs carry stored feature vectors; ids follow the order
// of the songs, from 1.
class FeatureMixerTest : public ::testing::Test {
 protected:
  void build(const std::vector<TestSong>& songs, bool analyse = true) {
    // Each build makes a new catalog.
    path_ = dir_.file("songlib" + std::to_string(++builds_) + ".db");
    ASSERT_TRUE(Catalog::open(path_, true, &catalog_).ok);
    std::int64_t root = 0;
    ASSERT_TRUE(catalog_->addRoot(dir_.file("music"), "\\\\PC\\music", &root).ok);
    for (std::size_t i = 0; i < songs.size(); ++i) {
      SongRecord record;
      record.rootId = root;
      record.relPath = (songs[i].folder.empty() ? "" : songs[i].folder + "/") + "song" + std::to_string(i) + ".mp3";
      record.entryPath = entryPathOf("\\\\PC\\music", record.relPath);
      record.stamp = {1000 + static_cast<std::int64_t>(i), 5};
      record.tags = {songs[i].title, songs[i].artist, songs[i].album, songs[i].genre, 0, 0, songs[i].minutes * 60000};
      ASSERT_TRUE(catalog_->saveSong(&record).ok);
      ASSERT_EQ(static_cast<std::int64_t>(i + 1), record.id);
      if (analyse) store(record, songs[i]);
    }
  }
  void store(const SongRecord& record, const TestSong& song) {
    FeatureVector features;
    features[analysis::kOnsetRate] = static_cast<float>(song.pace);
    features[analysis::kLoudness] = static_cast<float>(song.loudness);
    bool stored = false;
    ASSERT_TRUE(catalog_->storeAnalysis({record.id, "", record.stamp}, analysis::AnalysisStatus::ok, features, &stored).ok);
    ASSERT_TRUE(stored);
  }
  // In the plain space of z-scores, where the nearness of these songs is plain to
  // see; the mixer's own space is tested with its whitening (mix_space_test.cc).
  static MixSpace plainSpace() {
    analysis::FeatureValues even;
    even.fill(1.0);
    return weightedSpace(even);
  }
  Mix fullMix(const MixRequest& request) {
    Mix made;
    Status status = FeatureMixer(plainSpace()).makeMix(*catalog_, request, &made);
    EXPECT_TRUE(status.ok) << status.description;
    return made;
  }
  std::vector<MixChoice> mix(const MixRequest& request) { return fullMix(request).choices; }
  // Records a mix of these songs, then `age` songs of other mixes after it.
  void played(const std::vector<std::int32_t>& ids, int age = 0) {
    ASSERT_TRUE(catalog_->recordMixHistory(ids).ok);
    std::vector<std::int32_t> others;
    for (int i = 0; i < age; ++i) others.push_back(100000 + i);
    ASSERT_TRUE(catalog_->recordMixHistory(others).ok);
  }

  TempDir dir_;
  int builds_ = 0;
  std::string path_;
  std::unique_ptr<Catalog> catalog_;
};

// Songs along one line of pace, each a step further from the seed (song 1) than
// the one before: all about as near to it, in the order of their ids. Songs given
// another pace than the usual 120 keep it.
std::vector<TestSong> line(std::vector<TestSong> songs) {
  for (std::size_t i = 0; i < songs.size(); ++i) {
    if (songs[i].pace == 120) songs[i].pace = i == 0 ? 100 : 200 + 0.1 * static_cast<double>(i);
  }
  return songs;
}

TEST_F(FeatureMixerTest, RanksByDistanceOfZScoredFeatures) {
  // Pace spreads over the library far more than loudness: 15 from the seed (song 1)
  // is nearer than 3 LU, although 15 is the larger raw difference.
  build({{"S", "", "", 120, -10},
         {"P", "", "", 135, -10},
         {"Q", "", "", 120, -7},
         {"F1", "", "", 60, -11},
         {"F2", "", "", 180, -9},
         {"F3", "", "", 70, -10.5},
         {"F4", "", "", 170, -9.5}});
  std::vector<MixChoice> choices = mix({1, 2, 0});
  EXPECT_EQ((std::vector<std::int32_t>{1, 2}), idsOf(choices));
  ASSERT_EQ(2u, choices.size());
  EXPECT_EQ(MixBasis::seed, choices[0].basis);
  EXPECT_EQ(MixBasis::features, choices[1].basis);
  // The distance of z-scores: the onset rate's deviation is 42.1.
  EXPECT_NEAR(15 / 42.1, choices[1].seedDistance, 0.005);

  // Stored statistics are the ones used: where loudness is the wide feature, the
  // nearer song is the louder one.
  analysis::LibraryStatistics statistics;
  statistics.songCount = 7;
  statistics.mean[analysis::kOnsetRate] = 120;
  statistics.deviation[analysis::kOnsetRate] = 100;
  statistics.mean[analysis::kLoudness] = -10;
  statistics.deviation[analysis::kLoudness] = 30;
  ASSERT_TRUE(catalog_->saveFeatureStatistics(statistics).ok);
  EXPECT_EQ(3, mix({1, 2, 0})[1].id);
}

TEST(NeighbourRelativeTest, ADistanceCountsFartherTheMoreNeighboursLieNearerToTheCandidate) {
  // The candidate's neighbours, by their crowding-relative distance to it.
  const std::vector<float> neighbours = {0.5f, 0.8f, 1.0f, 1.2f, 2.0f};
  const struct {
    double relative;
    double expected;
  } cases[] = {
      {0.4, 0.4},                // nearer than every neighbour: as it is
      {1.0, 1.0 * (1 + 4 * 0.4)},  // two lie nearer; the one as near does not count
      {1.1, 1.1 * (1 + 4 * 0.6)},
      {3.0, 3.0 * (1 + 4 * 1.0)},  // farther than all: five times
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(c.expected, neighbourRelative(c.relative, neighbours, 4)) << c.relative;
  EXPECT_DOUBLE_EQ(1.5, neighbourRelative(1.5, {}, 4));
  EXPECT_DOUBLE_EQ(3.0, neighbourRelative(3.0, neighbours, 0));  // the spreading left out
}

TEST_F(FeatureMixerTest, SharedGenreOrArtistBringsASongALittleNearer) {
  build({{"S", "", "", 120, -10, 4, "Rock"}, {"A", "", "", 130, -10, 4, ""}, {"B", "", "", 130.5, -10, 4, "rock"},
         {"C", "", "", 160, -10}});
  std::vector<MixChoice> choices = mix({1, 2, 0});
  ASSERT_EQ(2u, choices.size());
  EXPECT_EQ(3, choices[1].id);  // a little farther, but of the seed's genre
  EXPECT_TRUE(choices[1].sharedGenre);
  EXPECT_NE(std::string::npos, describeChoice(choices[1]).find("shares genre")) << describeChoice(choices[1]);
}

// Whether the mix's songs show pattern in field, position by position ("*": any).
void expectPattern(const std::vector<TestSong>& songs, const std::vector<MixChoice>& mix,
                   std::string TestSong::*field, const std::vector<std::string>& pattern) {
  std::vector<std::string> got;
  for (std::size_t i = 0; i < mix.size(); ++i) {
    bool any = i < pattern.size() && pattern[i] == "*";
    got.push_back(any ? "*" : songs[static_cast<std::size_t>(mix[i].id - 1)].*field);
  }
  EXPECT_EQ(pattern, got);
}

TEST_F(FeatureMixerTest, FollowsTheMixRules) {
  // All songs lie about as near the seed, so the rules decide where each may stand
  // (the order among the songs they allow is the nearness'), except where a song is
  // given a pace of its own.
  struct Case {
    const char* rule;
    std::vector<TestSong> songs;  // the seed first
    MixRequest request;
    std::string TestSong::*field;
    std::vector<std::string> pattern;  // of that field along the mix
    MixSpacing spacing;
  } cases[] = {
      {"the seed first, no more songs than asked", {{"A"}, {"B"}, {"C"}, {"D"}}, {1, 2, 0}, &TestSong::artist,
       {"A", "*"}, {3, 4}},
      {"an artist at most once in any three songs",
       {{"A"}, {"A"}, {"B"}, {"C"}, {"A"}, {"D"}, {"E"}}, {1, 7, 0}, &TestSong::artist,
       {"A", "*", "*", "A", "*", "*", "A"}, {3, 4}},
      {"artists are compared by their tag keys",
       {{"The Band"}, {"the band "}, {"Other"}, {"Else"}}, {1, 4, 0}, &TestSong::artist,
       {"The Band", "*", "*", "the band "}, {3, 4}},
      {"no artist spacing where the others are far",
       {{"A"}, {"A"}, {"A"}, {"A"}, {"B", "", "", 400}, {"C", "", "", 401}}, {1, 6, 0}, &TestSong::artist,
       {"A", "A", "A", "A", "*", "*"}, {1, 4}},
      {"no artist spacing where it would bring in a song the mix would not hold",
       {{"A"}, {"A"}, {"A"}, {"A"}, {"B"}, {"C"}}, {1, 4, 0}, &TestSong::artist, {"A", "A", "A", "A"}, {1, 4}},
      {"an album at most once in any four songs",
       {{"A", "X"}, {"B", "X"}, {"C", "Y"}, {"D", "Z"}, {"E", "W"}, {"F", "X"}, {"G", "V"}, {"H", "U"}, {"I", "T"}},
       {1, 9, 0}, &TestSong::album, {"X", "*", "*", "*", "X", "*", "*", "*", "X"}, {3, 4}},
      {"a soundtrack: no album spacing when nothing else is near",
       {{"A", "OST"}, {"B", "OST"}, {"C", "OST"}, {"D", "OST"}, {"E", "Other", "", 400}}, {1, 5, 0},
       &TestSong::album, {"OST", "OST", "OST", "OST", "Other"}, {3, 1}},
      {"untagged songs: the folder is the album, the folder above the artist",
       {{"", "", "", 120, -10, 4, "", "P/Q"}, {"", "", "", 120, -10, 4, "", "P/Q"},
        {"", "", "", 120, -10, 4, "", "P/R"}, {"", "", "", 120, -10, 4, "", "S/T"},
        {"", "", "", 120, -10, 4, "", "U/V"}, {"", "", "", 120, -10, 4, "", "W/X"},
        {"", "", "", 120, -10, 4, "", "Y/Z"}},
       {1, 7, 0}, &TestSong::folder, {"P/Q", "*", "*", "P/R", "*", "*", "P/Q"}, {3, 4}},
      {"when the library runs out, the spacing closes for the songs left",
       {{"A"}, {"B"}, {"C"}, {"A"}, {"A"}}, {1, 5, 0}, &TestSong::artist, {"A", "*", "*", "A", "A"}, {1, 4}},
      {"the same title by the same artist is the same song",
       {{"A", "", "Seed"}, {"B", "One", "Song"}, {"B", "Live", "song "}, {"C"}, {"D"}, {"E"}}, {1, 10, 0},
       &TestSong::title, {"Seed", "*", "*", "*", "*"}, {3, 4}},
      {"the same title by another artist is another song",
       {{"A", "", "Song"}, {"B", "", "Song"}}, {1, 10, 0}, &TestSong::title, {"Song", "Song"}, {3, 4}},
      {"a length in minutes: songs until it is reached",
       {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}}, {1, 99, 10}, &TestSong::artist, {"A", "*", "*"}, {3, 4}},
      {"a song of unknown length counts four minutes",
       {{"A", "", "", 120, -10, 0}, {"B", "", "", 120, -10, 0}, {"C", "", "", 120, -10, 0}, {"D", "", "", 120, -10, 0}},
       {1, 99, 10}, &TestSong::artist, {"A", "*", "*"}, {3, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    std::vector<TestSong> songs = line(c.songs);
    build(songs);
    Mix made = fullMix(c.request);
    expectPattern(songs, made.choices, c.field, c.pattern);
    EXPECT_EQ(std::vector<std::string>(), testing_support::brokenRules(made, 1, testing_support::auditSongs(*catalog_)));
    EXPECT_EQ(c.spacing.artist, made.spacing.artist);
    EXPECT_EQ(c.spacing.album, made.spacing.album);
  }
}

TEST_F(FeatureMixerTest, SongsOfRecentMixesComeLaterTheLessTheLongerAgo) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> old;     // mixed 150 songs ago
    std::vector<std::int32_t> latest;  // in the latest mix
    std::vector<std::int32_t> expected;
  } cases[] = {
      {"a song of the latest mix comes after the others", {}, {2}, {1, 3, 4, 2}},
      {"of two recent songs the one mixed longer ago comes first", {3}, {2}, {1, 3, 4, 2}},
      {"a song mixed long ago is held back only a little", {2}, {3}, {1, 2, 4, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build({{"A", "", "", 100}, {"B", "", "", 111}, {"C", "", "", 112}, {"D", "", "", 113}});
    if (!c.old.empty()) played(c.old, 150);
    if (!c.latest.empty()) played(c.latest);
    std::vector<MixChoice> choices = mix({1, 4, 0});
    EXPECT_EQ(c.expected, idsOf(choices));
    for (const MixChoice& choice : choices) {
      bool recent = std::count(c.old.begin(), c.old.end(), choice.id) + std::count(c.latest.begin(), c.latest.end(),
                                                                                   choice.id) > 0;
      EXPECT_EQ(recent, choice.recent) << choice.id;
    }
  }
  build(line({{"A"}, {"B"}, {"C"}, {"D"}}));
  played({2}, kMixHistorySize);  // forgotten
  EXPECT_FALSE(mix({1, 4, 0})[1].recent);
}

TEST_F(FeatureMixerTest, TheHistoryNeverSendsAMixAwayFromTheSeed) {
  // Five songs close to the seed, all just mixed, and five far away never mixed:
  // the close ones still come first.
  std::vector<TestSong> songs;
  for (int i = 0; i < 6; ++i) songs.push_back({"Near " + std::to_string(i), "", "", 120.0 + i});
  for (int i = 0; i < 5; ++i) songs.push_back({"Far " + std::to_string(i), "", "", 200.0 + 3 * i});
  build(songs);
  played({2, 3, 4, 5, 6});
  std::vector<MixChoice> choices = mix({1, 6, 0});
  ASSERT_EQ(6u, choices.size());
  for (const MixChoice& choice : choices) EXPECT_LE(choice.id, 6) << "a far song came in";
}

TEST_F(FeatureMixerTest, AMixShorterThanAskedSaysWhatStoppedIt) {
  struct Case {
    const char* what;
    std::vector<TestSong> songs;
    MixRequest request;
    std::string said;  // empty: the mix has its full length
  } cases[] = {
      {"a library of three songs", {{"A"}, {"B"}, {"C"}}, {1, 10, 0},
       "the mix has 3 of the 10 songs asked for: the library has only 3 analysed songs"},
      {"the other versions of songs in the mix",
       {{"A", "", "Song"}, {"B", "", "Tune"}, {"A", "Live", "Song"}, {"B", "Live", "tune"}}, {1, 4, 0},
       "the mix has 2 of the 4 songs asked for: the other 2 songs are another version of a song in the mix (2)"},
      {"a length in minutes", {{"A"}, {"B"}}, {1, 10, 60},
       "the mix lasts 8 of the 60 minutes asked for: the library has only 2 analysed songs"},
      {"a full mix says nothing", {{"A"}, {"B"}}, {1, 2, 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    build(line(c.songs));
    MixRequest request = c.request;
    EXPECT_EQ(c.said, describeShortMix(fullMix(request), request));
  }
}

TEST_F(FeatureMixerTest, TheSameLibraryAndSettingsGiveTheSameMix) {
  std::vector<TestSong> songs;
  for (int i = 0; i < 300; ++i) {
    // A scatter with many equal distances, so that ties have to be settled.
    songs.push_back({"Artist " + std::to_string(i % 7), "Album " + std::to_string(i % 60), "T" + std::to_string(i),
                     100.0 + (i * 37) % 23, -10.0 - (i * 13) % 5});
  }
  build(songs);
  std::vector<MixChoice> first = mix({17, 40, 0});
  ASSERT_EQ(40u, first.size());
  for (int run = 0; run < 3; ++run) EXPECT_EQ(idsOf(first), idsOf(mix({17, 40, 0})));
  std::unique_ptr<Catalog> again;
  ASSERT_TRUE(Catalog::open(path_, false, &again).ok);
  Mix reopened;
  ASSERT_TRUE(FeatureMixer(plainSpace()).makeMix(*again, {17, 40, 0}, &reopened).ok);
  EXPECT_EQ(idsOf(first), idsOf(reopened.choices));
}

TEST_F(FeatureMixerTest, AMixOfTheSongsNearestTheSeedIsTheMixOfTheWholeLibrary) {
  // More songs than a mix first reads: near the seed a crowd by one artist, which the
  // spacing keeps apart, so that the mix draws past the first reading; farther out,
  // songs by others.
  std::vector<TestSong> songs;
  for (int i = 0; i < 5000; ++i) songs.push_back({"Crowd", "C" + std::to_string(i % 50), "c" + std::to_string(i), 100.0 + i % 97 * 0.01});
  for (int i = 0; i < 300; ++i) {
    songs.push_back({"Artist " + std::to_string(i), "A" + std::to_string(i), "a" + std::to_string(i), 103.0 + i % 41});
  }
  build(songs);
  std::vector<FeatureSong> all;
  ASSERT_TRUE(catalog_->loadSoundVectors(&all).ok);
  std::vector<analysis::FeatureVector> vectors;
  for (const FeatureSong& song : all) vectors.push_back(song.features);
  const analysis::LibraryStatistics statistics = analysis::computeStatistics(vectors);
  ASSERT_TRUE(catalog_->saveFeatureStatistics(statistics).ok);
  TagFiller fill = [this](const std::vector<FeatureSong*>& pool) { return catalog_->fillMixTags(pool); };
  // In the plain space and in the mixer's own.
  for (const MixSpace& space : {plainSpace(), defaultMixSpace()}) {
    for (const MixRequest& request : {MixRequest{1, 20, 0}, MixRequest{2500, 40, 0}, MixRequest{5100, 20, 0}}) {
      Mix whole;
      std::vector<FeatureSong> copy = all;
      ASSERT_TRUE(featureMix(copy, statistics, space, {}, request, fill, &whole).ok);
      Mix nearest;
      ASSERT_TRUE(FeatureMixer(space).makeMix(*catalog_, request, &nearest).ok);
      EXPECT_EQ(idsOf(whole.choices), idsOf(nearest.choices)) << request.seedId;
      EXPECT_EQ(whole.stoppedBy, nearest.stoppedBy) << request.seedId;
    }
  }
}

TEST(SeedNeighbourhood, IsTheSongsBeforeTheLargestJumpWithinTheMix) {
  const struct {
    std::vector<double> distances;
    std::size_t slots, members;
  } cases[] = {
      {{1.0, 1.01, 1.02, 1.2, 1.21}, 4, 3},
      {{1.0, 1.3, 1.31, 1.4}, 3, 1},      // the largest of two jumps
      {{1.0, 1.02, 1.04, 1.06}, 3, 0},    // none by more than a twentieth
      {{1.0, 1.01, 1.02, 1.5}, 2, 0},     // the jump lies past the mix
      {{1.0}, 4, 0},
      {{0.0, 0.5, 0.51}, 2, 1},           // a song that sounds just as the seed
  };
  for (const auto& c : cases) EXPECT_EQ(c.members, seedNeighbourhood(c.distances, c.slots)) << c.distances.size();
}

TEST_F(FeatureMixerTest, TheSeedsNeighbourhoodComesFirstBeforeTheFlowSpreadsTheMix) {
  // Two songs close about the seed (pace 100), the next a jump farther out but close
  // to the first of them: a flow that weighs the song before most takes it second.
  build({{"S", "", "", 100}, {"A", "", "", 100.5}, {"B", "", "", 99.5}, {"C", "", "", 101.2}, {"D", "", "", 104}});
  std::vector<FeatureSong> songs;
  ASSERT_TRUE(catalog_->loadFeatureSongs(&songs).ok);
  std::vector<analysis::FeatureVector> vectors;
  for (const FeatureSong& song : songs) vectors.push_back(song.features);
  const analysis::LibraryStatistics statistics = analysis::computeStatistics(vectors);
  FeatureMixTuning tuning;
  tuning.flowWeight = 0.9;
  EXPECT_EQ((std::vector<std::int32_t>{1, 2, 4, 3}),
            idsOf(featureMix(songs, statistics, plainSpace(), {}, {1, 4, 0}, tuning).choices));
  tuning.neighbourhoodFirst = true;
  EXPECT_EQ((std::vector<std::int32_t>{1, 2, 3, 4}),
            idsOf(featureMix(songs, statistics, plainSpace(), {}, {1, 4, 0}, tuning).choices));
}

TEST_F(FeatureMixerTest, AMixOfTheBestSongsByTagsIsTheMixOfTheWholeLibrary) {
  // A library known by its tags only, with more songs than a mix first reads: one
  // genre's crowd by one artist, which the spacing keeps apart, so that a mix around
  // one of them draws past the first reading; songs of other genres and artists, many
  // of them alike, so that ties have to be settled as in the whole library.
  std::vector<TestSong> songs;
  for (int i = 0; i < 5000; ++i) {
    songs.push_back({"Crowd", "C" + std::to_string(i % 50), "c" + std::to_string(i), 120, -10, 3, "Rock"});
  }
  for (int i = 0; i < 300; ++i) {
    songs.push_back({"Artist " + std::to_string(i % 30), "A" + std::to_string(i % 60), "a" + std::to_string(i), 120, -10,
                     4, i % 3 ? "Rock" : "Jazz"});
  }
  build(songs, false);
  std::vector<TagProfile> all;
  ASSERT_TRUE(catalog_->loadTagProfiles(&all).ok);
  ProfileFiller fill = [this](const std::vector<TagProfile*>& pool) { return catalog_->fillRuleTags(pool); };
  for (const MixRequest& request : {MixRequest{1, 20, 0}, MixRequest{5100, 40, 0}, MixRequest{5200, 20, 0},
                                    MixRequest{2, 10, 120}}) {
    TagProfile seed;
    bool found = false;
    ASSERT_TRUE(catalog_->tagProfile(request.seedId, &seed, &found).ok);
    Mix whole;
    std::vector<TagProfile> copy = all;
    ASSERT_TRUE(tagMix(seed, copy, request, fill, &whole).ok);
    Mix best;
    ASSERT_TRUE(FeatureMixer(plainSpace()).makeMix(*catalog_, request, &best).ok);
    EXPECT_EQ(idsOf(whole.choices), idsOf(best.choices)) << request.seedId;
    EXPECT_EQ(whole.stoppedBy, best.stoppedBy) << request.seedId;
  }
}

TEST_F(FeatureMixerTest, AnUnanalysedSeedIsMixedByItsTags) {
  build({{"A", "", "", 100, -10, 4, "Rock"}, {"B", "", "", 101, -10, 4, "Jazz"}, {"C", "", "", 150, -10, 4, "Rock"}});
  // Song 4: tags only, never analysed.
  SongRecord fresh;
  fresh.rootId = 1;
  fresh.relPath = "fresh.mp3";
  fresh.entryPath = entryPathOf("\\\\PC\\music", fresh.relPath);
  fresh.tags.artist = "D";
  fresh.tags.genre = "Rock";
  ASSERT_TRUE(catalog_->saveSong(&fresh).ok);
  std::vector<MixChoice> choices = mix({4, 10, 0});
  ASSERT_FALSE(choices.empty());
  EXPECT_EQ(4, choices[0].id);
  for (std::size_t i = 1; i < choices.size(); ++i) EXPECT_EQ(MixBasis::tags, choices[i].basis);
  EXPECT_TRUE(choices[1].sharedGenre);  // a Rock song first
  EXPECT_EQ(MixBasis::features, mix({1, 10, 0})[1].basis);
}

TEST_F(FeatureMixerTest, TheTagMixerKeepsToALengthInMinutesToo) {
  build({{"A", "", "", 0, 0, 3, "Rock"}, {"B", "", "", 0, 0, 3, "Rock"}, {"C", "", "", 0, 0, 3, "Rock"},
         {"D", "", "", 0, 0, 3, "Rock"}, {"E", "", "", 0, 0, 3, "Rock"}},
        false);
  std::vector<MixChoice> choices = mix({1, 99, 7});
  ASSERT_EQ(3u, choices.size());  // 9 minutes reach the 7 asked for
  EXPECT_EQ(MixBasis::tags, choices[2].basis);
}

TEST_F(FeatureMixerTest, TheGeneratorsMixesGoToTheHistoryShownMixesDoNot) {
  build(line({{"A"}, {"B"}, {"C"}, {"D"}}));
  for (bool record : {false, true}) {
    CatalogLibrary library(path_, record);
    std::vector<MixEntry> entries;
    ASSERT_TRUE(library.open().ok);
    ASSERT_TRUE(library.mixAround({SongFinding::kFound, 1, ""}, {3}, &entries).ok);
    EXPECT_EQ(3u, entries.size());
    std::vector<std::int32_t> history;
    ASSERT_TRUE(catalog_->mixHistory(&history).ok);
    EXPECT_EQ(record ? 3u : 0u, history.size());
  }
  // The history holds the generator's mix, the latest song first; the next mix
  // pushes those songs back, so the one it left out comes first.
  std::vector<std::int32_t> history;
  ASSERT_TRUE(catalog_->mixHistory(&history).ok);
  ASSERT_EQ(3u, history.size());
  EXPECT_EQ(1, history.back());
  const std::int32_t leftOut = 2 + 3 + 4 - history[0] - history[1];
  EXPECT_EQ(leftOut, mix({1, 3, 0})[1].id);
}

TEST_F(FeatureMixerTest, TheHistoryKeepsTheLatestSongs) {
  build({{"A"}});
  std::vector<std::int32_t> many;
  for (std::int32_t id = 1; id <= kMixHistorySize + 50; ++id) many.push_back(id);
  ASSERT_TRUE(catalog_->recordMixHistory(many).ok);
  ASSERT_TRUE(catalog_->recordMixHistory({7}).ok);
  std::vector<std::int32_t> history;
  ASSERT_TRUE(catalog_->mixHistory(&history).ok);
  ASSERT_EQ(static_cast<std::size_t>(kMixHistorySize), history.size());
  EXPECT_EQ(7, history.front());
  EXPECT_EQ(kMixHistorySize + 50, history[1]);
  EXPECT_EQ(52, history.back());
  std::int64_t rows = 0;
  Statement count;
  ASSERT_TRUE(catalog_->database().prepare("SELECT count(*) FROM mix_history", &count).ok);
  Status status;
  ASSERT_TRUE(count.step(&status));
  rows = count.integer(0);
  EXPECT_EQ(kMixHistorySize, rows);
}

}  // namespace
}  // namespace songlib
