/*
 * Checks the mixer system against catalogs written to a temporary folder, from single mixer and
 * library calls up to whole generator jobs. The fixture saves songs through its own connection,
 * and the system under test reads the same file through a second one. Tests add their songs before
 * the system walks or looks them up, since it reads the walk once and keeps it. Calls then follow
 * the generator's order: open option, open, select, mix, read entries.
 */
#include "songlib/songlib_mixer_system.h"

#include <gtest/gtest.h>

#include "generator/job_file.h"
#include "generator/song_search.h"
#include "generator/vorblend.h"
#include "platform/file_system.h"
#include "songlib/catalog.h"
#include "songlib/errors.h"
#include "testing/fake_message_box.h"
#include "testing/song_lookup_cases.h"
#include "testing/temp_dir.h"

namespace songlib {
namespace {

using generator::Mixer;
using generator::SongLibrary;
using testing_support::FakeMessageBox;
using testing_support::TempDir;

// Each test gets its own folder and catalog with one root, whose songs are named under \\PC\music
// in the entry paths.
class SonglibMixerSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Catalog::open(path_, true, &catalog_).ok);
    ASSERT_TRUE(catalog_->addRoot(dir_.file("music"), "\\\\PC\\music", &root_).ok);
  }
  // Saves one song and returns the id that saveSong() put into the record. The checks use EXPECT
  // because ASSERT cannot be used in a function that returns a value.
  std::int32_t add(const std::string& rel, const std::string& artist, const std::string& genre, int year = 0) {
    SongRecord song;
    song.rootId = root_;
    song.relPath = rel;
    song.entryPath = entryPathOf("\\\\PC\\music", rel);
    song.tags.artist = artist;
    song.tags.genre = genre;
    song.tags.year = year;
    EXPECT_TRUE(catalog_->saveSong(&song).ok);
    return static_cast<std::int32_t>(song.id);
  }
  // Replaces the fixture's mixer and library by those of system. Both hold the session by shared
  // pointer, so they may outlive the system, which is a local of the test body.
  void open(SonglibMixerSystem& system) {
    ASSERT_TRUE(system.createMixer(&mixer_).ok);
    ASSERT_TRUE(system.createSongLibrary(&library_).ok);
    // Non-zero means an existing catalog only, so a wrong path fails here instead of creating an
    // empty catalog.
    ASSERT_TRUE(mixer_->setOpenOption(-1).ok);
    ASSERT_TRUE(mixer_->open().ok);
    ASSERT_TRUE(library_->open().ok);
  }
  // Runs a whole generator job on the fixture's catalog and returns the text of its result file.
  // Each call makes a new system but uses the same file names, so read playlist() before running
  // the next job.
  std::string runJob(const std::string& matchName, FakeMessageBox* boxes) {
    SonglibMixerSystem system(path_);
    generator::GeneratorServices services{platform::systemFileSystem(), system, *boxes};
    generator::GeneratorJob job{"song", matchName, dir_.file("out.m3u"), dir_.file("plresult.txt")};
    EXPECT_TRUE(generator::writeGeneratorJobFile(platform::systemFileSystem(), dir_.file("pl.txt"), job));
    generator::runVorblend(dir_.file("pl.txt"), services);
    std::string result;
    platform::systemFileSystem().readFile(dir_.file("plresult.txt"), &result);
    return result;
  }
  std::string playlist() {
    std::string text;
    platform::systemFileSystem().readFile(dir_.file("out.m3u"), &text);
    return text;
  }

  // Declared first: path_ is built from it, and members are destroyed in reverse order, so the
  // mixer, library and catalog connections are gone before the folder object is.
  TempDir dir_;
  std::string path_ = dir_.file("songlib.db");
  std::unique_ptr<Catalog> catalog_;
  std::int64_t root_ = 0;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<SongLibrary> library_;
};

TEST_F(SonglibMixerSystemTest, WalksTheCatalogInIdOrder) {
  std::int32_t a = add("Rock/a.mp3", "A", "Rock");
  std::int32_t b = add("b.wav", "", "");
  SonglibMixerSystem system(path_);
  open(system);
  std::int32_t count = 0, detail = 0, id = 0;
  // Loads the walk, so the selections below search it by id instead of reading single songs.
  ASSERT_TRUE(library_->songCount(&count).ok);
  EXPECT_EQ(2, count);
  ASSERT_TRUE(library_->songIdAt(2, &detail, &id).ok);
  EXPECT_EQ(b, id);
  // The two selections are independent: a negative id sets the song that entry -1 names, a
  // positive id the one that isMixable() and mix() use. Selecting b afterwards therefore leaves
  // a's path in place.
  ASSERT_TRUE(mixer_->selectSong(-a).ok);
  ASSERT_TRUE(mixer_->selectSong(b).ok);
  std::string path;
  // Starts as true so that the check below shows the call really wrote false.
  bool mixable = true;
  ASSERT_TRUE(mixer_->entryPath(-1, &path).ok);
  EXPECT_EQ("\\\\PC\\music\\Rock\\a.mp3", path);
  ASSERT_TRUE(mixer_->isMixable(&mixable).ok);
  EXPECT_FALSE(mixable);
  // Positions count from 1, so with two songs 3 is the first one past the end.
  EXPECT_EQ(kErrorBadIndex, library_->songIdAt(3, &detail, &id).number);
  EXPECT_EQ(kErrorUnknownSong, mixer_->selectSong(999).number);
  // Entries from 1 up exist only after a mix, and none was made here.
  EXPECT_EQ(kErrorBadIndex, mixer_->entryPath(1, &path).number);
}

// The library's own lookup, one query, and the walk it stands in for agree with
// the cases every lookup shares: the same song found, selected and judged.
TEST_F(SonglibMixerSystemTest, LooksTheSongUpAsTheWalkFindsIt) {
  int run = 0;
  for (const testing_support::SongLookupCase& c : testing_support::songLookupCases()) {
    // A new catalog for each case keeps the songs of earlier cases from matching.
    std::string path = dir_.file("lookup" + std::to_string(++run) + ".db");
    std::unique_ptr<Catalog> catalog;
    std::int64_t root = 0;
    ASSERT_TRUE(Catalog::open(path, true, &catalog).ok);
    ASSERT_TRUE(catalog->addRoot(dir_.file("music" + std::to_string(run)), "\\\\PC\\music", &root).ok);
    for (const testing_support::LookupSong& each : c.songs) {
      SongRecord song;
      song.rootId = root;
      song.relPath = each.path();
      song.entryPath = each.path();
      song.tags.artist = each.mixable ? "A" : "";
      ASSERT_TRUE(catalog->saveSong(&song).ok) << c.name;
    }
    // Closes the writing connection before the system opens the file.
    catalog.reset();
    SonglibMixerSystem system(path);
    open(system);
    generator::SongSearch walked, looked;
    // The walk goes first and loads every song; the query then finds its song by its own SQL but
    // selects it from the loaded walk.
    ASSERT_TRUE(generator::findSong(*library_, *mixer_, c.matchName, &walked).ok) << c.name;
    ASSERT_TRUE(library_->findByMatchName(*mixer_, c.matchName, &looked).ok) << c.name;
    for (const generator::SongSearch& search : {walked, looked}) {
      EXPECT_EQ(c.position != 0, search.found) << c.name;
    }
    // Position 0 stands for no match, so there is no song to compare with, and position - 1 would
    // be no valid index.
    if (c.position == 0) continue;
    EXPECT_EQ(c.songs[c.position - 1].mixable, looked.mixable) << c.name;
    EXPECT_EQ(walked.mixable, looked.mixable) << c.name;
    std::string selected;
    // Both lookups used this mixer, so the path is the one selected by the later of them,
    // findByMatchName().
    ASSERT_TRUE(mixer_->entryPath(-1, &selected).ok) << c.name;
    EXPECT_EQ(c.songs[c.position - 1].path(), selected) << c.name;
  }
}

TEST_F(SonglibMixerSystemTest, OpeningAMissingCatalogFails) {
  SonglibMixerSystem system(dir_.file("none.db"));
  // The fixture's open() is not used because it asserts that opening succeeds.
  ASSERT_TRUE(system.createMixer(&mixer_).ok);
  ASSERT_TRUE(mixer_->setOpenOption(-1).ok);
  generator::Status status = mixer_->open();
  EXPECT_FALSE(status.ok);
  // The message has to name the file, which SQLite's general text for the error code does not.
  EXPECT_NE(std::string::npos, status.description.find("none.db"));
}

TEST_F(SonglibMixerSystemTest, MixSettingsZeroMeanTheCatalogsOwn) {
  std::int32_t seed = add("seed.mp3", "A", "Rock");
  for (int i = 0; i < 8; ++i) add("s" + std::to_string(i) + ".mp3", "B" + std::to_string(i), "Rock");
  add("plain.wav", "", "");
  // Gives the catalog a size of its own, which the cases with setting 1 at zero must return.
  ASSERT_TRUE(catalog_->setSetting(kMixSizeKey, "5").ok);
  SonglibMixerSystem system(path_);
  open(system);
  ASSERT_TRUE(mixer_->selectSong(seed).ok);
  struct Case {
    std::int32_t setting1, setting2;
    bool ok;
    std::int32_t count;
  } cases[] = {{0, 0, true, 5}, {3, 0, true, 3}, {0, 1, true, 5}, {100, 0, true, 9}, {-1, 0, false, 0},
               {0, 7, false, 0}};
  // One mixer serves all cases and keeps its settings, so each case sets both anew.
  for (const auto& c : cases) {
    generator::Status status = mixer_->setMixSetting1(c.setting1);
    if (status.ok) status = mixer_->setMixSetting2(c.setting2);
    if (status.ok) status = mixer_->mix();
    EXPECT_EQ(c.ok, status.ok) << c.setting1 << "," << c.setting2;
    if (!c.ok) continue;
    std::int32_t count = 0;
    ASSERT_TRUE(mixer_->mixCount(&count).ok);
    EXPECT_EQ(c.count, count) << c.setting1 << "," << c.setting2;
    std::string first;
    // Entry 1 is the seed itself, which counts towards the size.
    ASSERT_TRUE(mixer_->entryPath(1, &first).ok);
    EXPECT_EQ("\\\\PC\\music\\seed.mp3", first);
  }
}

TEST_F(SonglibMixerSystemTest, TheGeneratorWritesTheMixOfTheMatchedSong) {
  add("Pop/Song.mp3", "P", "Pop");
  add("Rock/Song.mp3", "R", "Rock", 1990);
  add("Rock/Other.mp3", "S", "Rock", 1991);
  add("Jazz/Blue.mp3", "J", "Jazz");
  add("Untagged.wav", "", "");
  FakeMessageBox boxes;
  // Pop\Song.mp3 ends with the same file name; only the folder in the match name picks the Rock
  // song. Case is ignored.
  EXPECT_EQ("success\r\n", runJob("rock\\song.MP3", &boxes));
  EXPECT_TRUE(boxes.shown.empty());
  std::string text = playlist();
  // Only the start is compared: the matched song, then the other Rock song. What follows is left
  // open, except that Untagged must not appear.
  EXPECT_EQ(0u, text.find("#M3U\r\n\\\\PC\\music\\Rock\\Song.mp3\r\n\\\\PC\\music\\Rock\\Other.mp3\r\n")) << text;
  EXPECT_EQ(std::string::npos, text.find("Untagged")) << text;
  // Found, but neither its tags nor an analysis make it mixable, which is a different result from
  // a name that matches nothing.
  EXPECT_EQ("not mixable\r\n", runJob("Untagged.wav", &boxes));
  EXPECT_EQ("not found\r\n", runJob("Missing.mp3", &boxes));
  EXPECT_EQ("not found\r\n", runJob("", &boxes));
}

}  // namespace
}  // namespace songlib
