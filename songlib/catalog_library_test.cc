/*
 * Exercises CatalogLibrary against real catalog files in a temporary folder. The fixture keeps its
 * own writing connection to one catalog with a single root; a test adds songs through it, then
 * opens a CatalogLibrary on the same path and looks at what findSong and mixAround answer. Side
 * effects are checked from outside the library: notices are collected by a callback, and the mix
 * history is read back through the fixture's connection. Taking in new songs goes through a fake
 * intake that notes its calls and can add a song.
 */
#include "songlib/catalog_library.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "songlib/errors.h"
#include "songlib/utf8_path.h"
#include "testing/song_lookup_cases.h"
#include "testing/temp_dir.h"

namespace songlib {
namespace {

using testing_support::TempDir;

// The order of the members matters: path_ is built from dir_, and catalog_, declared after both,
// is destroyed before them, so the catalog is closed before dir_ goes.
class CatalogLibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Catalog::open(path_, true, &catalog_).ok);
    ASSERT_TRUE(catalog_->addRoot(dir_.file("music"), "\\\\PC\\music", &root_).ok);
  }
  // Saves a song below the fixture's root and returns its id. With artist and genre both empty the
  // song is not mixable by its tags, which is how tests make one that cannot seed a mix. The
  // helper uses EXPECT because gtest's ASSERT macros need a function that returns void.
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
  // Checks just that the lookup itself worked: a name without a song also gives an ok status, so
  // callers must look at song.finding.
  FoundSong find(CatalogLibrary& library, const std::string& matchName) {
    FoundSong song;
    EXPECT_TRUE(library.findSong(matchName, &song).ok) << matchName;
    return song;
  }
  std::vector<std::string> paths(const std::vector<MixEntry>& entries) {
    std::vector<std::string> result;
    for (const MixEntry& entry : entries) result.push_back(entry.path);
    return result;
  }

  TempDir dir_;
  std::string path_ = dir_.file("songlib.db");
  std::unique_ptr<Catalog> catalog_;
  std::int64_t root_ = 0;
};

// The song is the one at the lowest position whose path ends with the name, by
// the cases every lookup shares; the library tells it, with its path, or why not.
TEST_F(CatalogLibraryTest, FindsTheFirstSongWhosePathEndsWithTheName) {
  // Numbers the database and the root folder, so each case starts from a catalog holding its own
  // songs and nothing else.
  int run = 0;
  for (const testing_support::SongLookupCase& c : testing_support::songLookupCases()) {
    std::string path = dir_.file("lookup" + std::to_string(++run) + ".db");
    std::unique_ptr<Catalog> catalog;
    std::int64_t root = 0;
    ASSERT_TRUE(Catalog::open(path, true, &catalog).ok);
    ASSERT_TRUE(catalog->addRoot(dir_.file("music" + std::to_string(run)), "\\\\PC\\music", &root).ok);
    std::vector<std::int32_t> ids;
    for (const testing_support::LookupSong& each : c.songs) {
      SongRecord song;
      song.rootId = root;
      song.relPath = each.path();
      // The entry path is the case's path without the root's prefix, so the name is matched
      // against exactly the text the case gives.
      song.entryPath = each.path();
      song.tags.artist = each.mixable ? "A" : "";
      ASSERT_TRUE(catalog->saveSong(&song).ok) << c.name;
      ids.push_back(static_cast<std::int32_t>(song.id));
    }
    // Closes the writing connection, so the library opens the file on its own.
    catalog.reset();
    CatalogLibrary library(path, false);
    ASSERT_TRUE(library.open().ok) << c.name;
    FoundSong song = find(library, c.matchName);
    // Positions count from 1 and 0 stands for no match: position 2 expects c.songs[1] and ids[1].
    if (c.position == 0) {
      EXPECT_EQ(SongFinding::kNotFound, song.finding) << c.name;
      EXPECT_EQ("", song.path) << c.name;
      continue;
    }
    const testing_support::LookupSong& expected = c.songs[c.position - 1];
    EXPECT_EQ(expected.mixable ? SongFinding::kFound : SongFinding::kNotMixable, song.finding) << c.name;
    EXPECT_EQ(ids[c.position - 1], song.id) << c.name;
    EXPECT_EQ(expected.path(), song.path) << c.name;
  }
}

TEST_F(CatalogLibraryTest, OpensOnlyAnExistingCatalogAndAnswersNothingBefore) {
  // Both modes are tried, since a recording library also writes to its catalog and must still
  // refuse to create one.
  for (bool record : {true, false}) {
    CatalogLibrary missing(dir_.file("none.db"), record);
    Status status = missing.open();
    EXPECT_FALSE(status.ok);
    EXPECT_NE(std::string::npos, status.description.find("none.db")) << status.description;
  }
  EXPECT_FALSE(std::filesystem::exists(dir_.file("none.db")));
  EXPECT_EQ(kErrorNotOpen, CatalogLibrary("").open().number);

  CatalogLibrary library(path_);
  FoundSong song;
  std::vector<MixEntry> entries;
  EXPECT_EQ(kErrorNotOpen, library.findSong("a.mp3", &song).number);
  EXPECT_EQ(kErrorNotOpen, library.mixAround({SongFinding::kFound, 1, ""}, MixSettings(), &entries).number);
}

TEST_F(CatalogLibraryTest, MixesTheCatalogsLengthUnlessTheSettingsNameOne) {
  add("seed.mp3", "A", "Rock");
  // With the seed this makes nine mixable songs; plain.wav, without tags, is the tenth and stays
  // out. Asking for 100 therefore gives 9.
  for (int i = 0; i < 8; ++i) add("s" + std::to_string(i) + ".mp3", "B" + std::to_string(i), "Rock");
  add("plain.wav", "", "");
  ASSERT_TRUE(catalog_->setSetting(kMixSizeKey, "5").ok);
  CatalogLibrary library(path_, false);
  ASSERT_TRUE(library.open().ok);
  FoundSong seed = find(library, "SEED.mp3");
  ASSERT_EQ(SongFinding::kFound, seed.finding);
  EXPECT_EQ("\\\\PC\\music\\seed.mp3", seed.path);
  struct Case {
    int songs;
    bool ok;
    std::size_t count;
  } cases[] = {{0, true, 5}, {3, true, 3}, {100, true, 9}, {-1, false, 0}};
  for (const auto& c : cases) {
    std::vector<MixEntry> entries;
    Status status = library.mixAround(seed, {c.songs}, &entries);
    EXPECT_EQ(c.ok, status.ok) << c.songs;
    // Must stop the test on a mismatch, because entries[0] is read below.
    ASSERT_EQ(c.count, entries.size()) << c.songs;
    if (c.count == 0) continue;
    EXPECT_EQ(seed.path, entries[0].path);
    // Every entry says why it is there.
    for (const MixEntry& entry : entries) EXPECT_FALSE(entry.reason.empty()) << entry.path;
  }
  std::vector<MixEntry> entries;
  EXPECT_EQ(kErrorNoSelection, library.mixAround(find(library, "plain.wav"), MixSettings(), &entries).number);
}

// The generator's mixes go to the history and tell what shortened them; shown
// mixes only tell.
TEST_F(CatalogLibraryTest, RecordsTheGeneratorsMixesAndTellsWhenOneIsShort) {
  add("Pop/Song.mp3", "P", "Pop");
  add("Rock/Song.mp3", "R", "Rock", 1990);
  add("Rock/Other.mp3", "S", "Rock", 1991);
  add("Untagged.wav", "", "");
  // The showing library runs first: both share one catalog, so a mix recorded earlier would leave
  // 3 songs in the history where 0 are expected.
  for (bool record : {false, true}) {
    std::vector<std::string> notices;
    CatalogLibrary library(path_, record, [&](const std::string& text) { notices.push_back(text); });
    std::vector<MixEntry> entries;
    ASSERT_TRUE(library.open().ok);
    // Two files are called Song.mp3; the folder in the name picks the one in Rock, with case
    // ignored.
    ASSERT_TRUE(library.mixAround(find(library, "rock\\song.MP3"), MixSettings(), &entries).ok);
    EXPECT_EQ((std::vector<std::string>{"\\\\PC\\music\\Rock\\Song.mp3", "\\\\PC\\music\\Rock\\Other.mp3",
                                        "\\\\PC\\music\\Pop\\Song.mp3"}),
              paths(entries));
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(0u, notices[0].find("the mix has 3 of the 20 songs asked for: ")) << notices[0];
    std::vector<std::int32_t> history;
    ASSERT_TRUE(catalog_->mixHistory(&history).ok);
    EXPECT_EQ(record ? 3u : 0u, history.size());
  }
}

// Stands for the songlib program: takes a file in by adding its song, as told.
class FakeIntake : public SongIntake {
 public:
  // Notes the call, fills the report, runs onTakeIn and then returns result. The hook runs even
  // when result is a failure, so a case can add the song and still report that the intake failed.
  Status takeIn(const std::string& catalogPath, const std::string& file, std::string* report) override {
    calls.push_back(catalogPath + " " + file);
    *report = report_;
    if (onTakeIn) onTakeIn();
    return result;
  }
  std::vector<std::string> calls;
  std::function<void()> onTakeIn;
  std::string report_;
  Status result;
};

// A song that is not in the catalog but whose file is below a root is taken in
// and found; the notice says so, or why it could not be.
TEST_F(CatalogLibraryTest, TakesInASongNewToTheCatalogWhoseFileIsThere) {
  const std::string file = utf8Join(dir_.file("music"), "New/Fresh.mp3");
  std::filesystem::create_directories(utf8Path(file).parent_path());
  // The file must really exist, as the library asks the intake only for a file it finds below a
  // root; the case with Other.mp3 shows the opposite.
  std::ofstream(utf8Path(file)) << "music";
  struct Case {
    const char* name;
    bool record;      // the generator's library, not songlib mix's
    bool adds;        // the intake adds the song
    Status result;    // what the intake answers
    std::string matchName;
    SongFinding finding;
    std::size_t calls;
    std::string notice;  // how the notice begins
  } cases[] = {
      {"taken in", true, true, Status::success(), "New\\Fresh.mp3", SongFinding::kFound, 1,
       "New\\Fresh.mp3 was new to the library: " + file + " was scanned and analysed now"},
      {"unreadable", true, false, Status::success(), "New\\Fresh.mp3", SongFinding::kNotFound, 1,
       "New\\Fresh.mp3 is new to the library and could not be read: skipped: it is broken"},
      {"intake failed", true, true, Status::failure(kErrorUnreadableFile, "songlib did not finish"), "New\\Fresh.mp3",
       SongFinding::kNotFound, 1, "New\\Fresh.mp3 is new to the library and could not be taken in: songlib did not finish"},
      {"no such file", true, true, Status::success(), "New\\Other.mp3", SongFinding::kNotFound, 0, ""},
      {"only shown", false, true, Status::success(), "New\\Fresh.mp3", SongFinding::kNotFound, 0, ""},
  };
  // Without emptying the table, the song added by the first case would be found at once in the
  // later ones.
  for (const Case& c : cases) {
    ASSERT_TRUE(catalog_->database().exec("DELETE FROM songs").ok);
    FakeIntake intake;
    intake.result = c.result;
    // An empty report means the song was taken in; any text is passed on in the notice as the
    // reason it was not.
    intake.report_ = c.adds ? "" : "skipped: it is broken";
    intake.onTakeIn = [&] {
      if (c.adds) add("New/Fresh.mp3", "F", "Rock");
    };
    std::vector<std::string> notices;
    CatalogLibrary library(path_, c.record, [&](const std::string& text) { notices.push_back(text); });
    library.takeInNewSongs(intake);
    ASSERT_TRUE(library.open().ok) << c.name;
    FoundSong song = find(library, c.matchName);
    EXPECT_EQ(c.finding, song.finding) << c.name;
    // Zero calls are expected when the file is missing, and also when the library does not record,
    // although takeInNewSongs was called.
    ASSERT_EQ(c.calls, intake.calls.size()) << c.name;
    if (c.calls > 0) {
      EXPECT_EQ(path_ + " " + file, intake.calls[0]) << c.name;
    }
    EXPECT_EQ(c.notice.empty() ? 0u : 1u, notices.size()) << c.name;
    if (!notices.empty()) {
      EXPECT_EQ(c.notice, notices[0]) << c.name;
    }
  }
}

}  // namespace
}  // namespace songlib
