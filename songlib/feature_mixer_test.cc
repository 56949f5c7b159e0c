#include "songlib/feature_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "songlib/songlib_mixer_system.h"
#include "testing/temp_dir.h"

namespace songlib {
namespace {

using analysis::FeatureVector;
using testing_support::TempDir;

// A song of a test library: its tags and where it lies in sound (tempo and
// loudness; every other feature is alike in all songs).
struct TestSong {
  std::string artist;
  std::string album;
  std::string title;
  double tempo = 120;
  double loudness = -10;
  int minutes = 4;
  std::string genre;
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
      record.relPath = "song" + std::to_string(i) + ".mp3";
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
    features[analysis::kTempo] = static_cast<float>(song.tempo);
    features[analysis::kLoudness] = static_cast<float>(song.loudness);
    bool stored = false;
    ASSERT_TRUE(catalog_->storeAnalysis({record.id, "", record.stamp}, analysis::AnalysisStatus::ok, features, &stored).ok);
    ASSERT_TRUE(stored);
  }
  std::vector<MixChoice> mix(const MixRequest& request) {
    std::vector<MixChoice> choices;
    Status status = FeatureMixer().makeMix(*catalog_, request, &choices);
    EXPECT_TRUE(status.ok) << status.description;
    return choices;
  }

  TempDir dir_;
  int builds_ = 0;
  std::string path_;
  std::unique_ptr<Catalog> catalog_;
};

// Songs along one line of tempo, each a beat further from the seed (song 1).
std::vector<TestSong> line(std::vector<TestSong> songs) {
  for (std::size_t i = 0; i < songs.size(); ++i) songs[i].tempo = 100 + static_cast<double>(i);
  return songs;
}

TEST_F(FeatureMixerTest, RanksByDistanceOfZScoredFeatures) {
  // Tempo spreads over the library far more than loudness: 15 BPM from the seed
  // (song 1) is nearer than 3 LU, although 15 is the larger raw difference.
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
  // The weighted distance of z-scores: tempo's weight is 0.5, its deviation 42.1.
  EXPECT_NEAR(std::sqrt(0.5) * 15 / 42.1, choices[1].seedDistance, 0.005);

  // Stored statistics are the ones used: where loudness is the wide feature, the
  // nearer song is the louder one.
  analysis::LibraryStatistics statistics;
  statistics.songCount = 7;
  statistics.mean[analysis::kTempo] = 120;
  statistics.deviation[analysis::kTempo] = 100;
  statistics.mean[analysis::kLoudness] = -10;
  statistics.deviation[analysis::kLoudness] = 30;
  ASSERT_TRUE(catalog_->saveFeatureStatistics(statistics).ok);
  EXPECT_EQ(3, mix({1, 2, 0})[1].id);
}

TEST_F(FeatureMixerTest, SharedGenreOrArtistBringsASongALittleNearer) {
  build({{"S", "", "", 120, -10, 4, "Rock"}, {"A", "", "", 130, -10, 4, ""}, {"B", "", "", 131, -10, 4, "rock"},
         {"C", "", "", 160, -10}});
  std::vector<MixChoice> choices = mix({1, 2, 0});
  ASSERT_EQ(2u, choices.size());
  EXPECT_EQ(3, choices[1].id);  // a little farther, but of the seed's genre
  EXPECT_TRUE(choices[1].sharedGenre);
  EXPECT_NE(std::string::npos, describeChoice(choices[1]).find("shares genre")) << describeChoice(choices[1]);
}

TEST_F(FeatureMixerTest, FollowsTheMixRules) {
  struct Case {
    const char* rule;
    std::vector<TestSong> songs;  // along a line, the seed first
    std::vector<std::int32_t> recent;
    MixRequest request;
    std::vector<std::int32_t> expected;
  } cases[] = {
      {"seed first, then by nearness", {{"A"}, {"B"}, {"C"}, {"D"}}, {}, {1, 4, 0}, {1, 2, 3, 4}},
      {"no more songs than asked", {{"A"}, {"B"}, {"C"}, {"D"}}, {}, {1, 2, 0}, {1, 2}},
      {"no artist twice within three songs",
       {{"A"}, {"A"}, {"B"}, {"A"}, {"C"}, {"D"}}, {}, {1, 10, 0}, {1, 3, 5, 4, 6}},
      {"artists are compared by their tag keys",
       {{"The Band"}, {"the band "}, {"Other"}}, {}, {1, 10, 0}, {1, 3}},
      {"at most two songs of an album",
       {{"A", "X"}, {"B", "X"}, {"C", "x"}, {"D", "Y"}, {"E", ""}, {"F", ""}}, {}, {1, 10, 0}, {1, 2, 4, 5, 6}},
      {"the same title by the same artist is the same song",
       {{"A", "", "Seed"}, {"B", "One", "Song"}, {"C"}, {"D"}, {"B", "Live", "song "}, {"E"}}, {}, {1, 10, 0},
       {1, 2, 3, 4, 6}},
      {"the same title by another artist is another song",
       {{"A", "", "Song"}, {"B", "", "Song"}}, {}, {1, 10, 0}, {1, 2}},
      {"songs of recent mixes come after the others",
       {{"A"}, {"B"}, {"C"}, {"D"}}, {2}, {1, 4, 0}, {1, 3, 4, 2}},
      {"a length in minutes: songs until it is reached",
       {{"A"}, {"B"}, {"C"}, {"D"}, {"E"}}, {}, {1, 99, 10}, {1, 2, 3}},
      {"a song of unknown length counts four minutes",
       {{"A", "", "", 0, -10, 0}, {"B", "", "", 0, -10, 0}, {"C", "", "", 0, -10, 0}, {"D", "", "", 0, -10, 0}}, {},
       {1, 99, 10}, {1, 2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    build(line(c.songs));
    if (!c.recent.empty()) {
      ASSERT_TRUE(catalog_->recordMixHistory(c.recent).ok);
    }
    std::vector<MixChoice> choices = mix(c.request);
    EXPECT_EQ(c.expected, idsOf(choices));
    for (const MixChoice& choice : choices) {
      bool recent = std::find(c.recent.begin(), c.recent.end(), choice.id) != c.recent.end();
      EXPECT_EQ(recent, choice.recent) << choice.id;
    }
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
  std::vector<MixChoice> reopened;
  ASSERT_TRUE(FeatureMixer().makeMix(*again, {17, 40, 0}, &reopened).ok);
  EXPECT_EQ(idsOf(first), idsOf(reopened));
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
  std::string path = path_;
  for (bool record : {false, true}) {
    SonglibMixerSystem system(path, record);
    std::unique_ptr<generator::Mixer> mixer;
    ASSERT_TRUE(system.createMixer(&mixer).ok);
    ASSERT_TRUE(mixer->open().ok);
    ASSERT_TRUE(mixer->selectSong(1).ok);
    ASSERT_TRUE(mixer->setMixSetting1(3).ok);
    ASSERT_TRUE(mixer->mix().ok);
    EXPECT_EQ(3u, system.lastMix().size());
    std::vector<std::int32_t> history;
    ASSERT_TRUE(catalog_->mixHistory(&history).ok);
    std::vector<std::int32_t> expected;
    if (record) expected = {3, 2, 1};
    EXPECT_EQ(expected, history);
  }
  // The next mix pushes the songs just mixed back.
  EXPECT_EQ((std::vector<std::int32_t>{1, 4, 2}), idsOf(mix({1, 3, 0})));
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
