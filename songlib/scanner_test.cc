/*
 * Runs real scans over music files made in a temporary folder and checks the summary, the progress
 * and what the catalog then holds. A test writes its files and scans; some then change the folder
 * or the database and scan again. The same catalog stays open throughout a test, so a later scan
 * meets the songs of the earlier one. Entry paths are compared in their network form with
 * backslashes, while rel_path keeps forward slashes.
 */
#include "songlib/scanner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "testing/test_music.h"
#include "testing/temp_dir.h"

namespace songlib {
namespace {

using testing_support::TempDir;
using testing_support::makeMusicFile;

// The catalog, reader and progress list live as long as one test. progress_ is not cleared between
// scans, so it is checked only in tests that scan once.
class ScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Catalog::open(dir_.file("songlib.db"), true, &catalog_).ok);
    std::int64_t id = 0;
    ASSERT_TRUE(catalog_->addRoot(music(), "\\\\PC\\music", &id).ok);
  }
  std::string music(const std::string& rel = "") const {
    return rel.empty() ? dir_.file("music") : dir_.file("music/" + rel);
  }
  ScanSummary scan() {
    ScanSummary summary;
    Status status = scanLibrary(*catalog_, *reader_, [this](const ScanProgress& p) { progress_.push_back(p); },
                                &summary);
    EXPECT_TRUE(status.ok) << status.description;
    return summary;
  }
  std::map<std::string, WalkEntry> walk() {
    std::vector<WalkEntry> entries;
    EXPECT_TRUE(catalog_->loadWalk(&entries).ok);
    std::map<std::string, WalkEntry> byPath;
    for (const auto& e : entries) byPath[e.entryPath] = e;
    return byPath;
  }

  TempDir dir_;
  std::unique_ptr<Catalog> catalog_;
  std::unique_ptr<TagReader> reader_ = createTagLibReader();
  std::vector<ScanProgress> progress_;
};

// Five of the six files have a music extension, so files is 5; broken.mp3 fails to read, which
// leaves 4 added.
TEST_F(ScannerTest, ReadsTagsOfEachKindAndSkipsUnreadableFiles) {
  ASSERT_TRUE(makeMusicFile(music("Rock/Song.mp3"), {"The Band", "Rock", "First", "Song", 1999}));
  ASSERT_TRUE(makeMusicFile(music("Jazz/Blue.FLAC"), {"Trio", "Jazz", "", "Blue", 2001}));
  ASSERT_TRUE(makeMusicFile(music("Pop/Hit.ogg"), {"", "Pop", "", "Hit", 0}));
  ASSERT_TRUE(makeMusicFile(music("raw.wav"), {}));
  std::ofstream(music("broken.mp3")) << "this is not an mp3 file at all";
  std::ofstream(music("notes.txt")) << "not music";

  ScanSummary summary = scan();
  EXPECT_EQ(5u, summary.files);
  EXPECT_EQ(4u, summary.added);
  ASSERT_EQ(1u, summary.problems.size());
  EXPECT_NE(std::string::npos, summary.problems[0].find("broken.mp3"));
  ASSERT_FALSE(progress_.empty());
  EXPECT_EQ(5u, progress_.back().total);
  // A file that cannot be read still counts as done, or the count would stop at 4 of 5.
  EXPECT_EQ(5u, progress_.back().done);

  auto songs = walk();
  ASSERT_EQ(4u, songs.size());
  EXPECT_TRUE(songs["\\\\PC\\music\\Rock\\Song.mp3"].mixable);
  EXPECT_TRUE(songs["\\\\PC\\music\\Jazz\\Blue.FLAC"].mixable);
  EXPECT_TRUE(songs["\\\\PC\\music\\Pop\\Hit.ogg"].mixable);
  // Stored although it has no tags; Hit.ogg above shows that a genre without an artist is enough
  // to be mixable.
  EXPECT_FALSE(songs["\\\\PC\\music\\raw.wav"].mixable);

  Statement read;
  ASSERT_TRUE(catalog_->database().prepare(
      "SELECT artist, genre, album, title, year, duration_ms FROM songs WHERE rel_path = ?", &read).ok);
  Status status;
  ASSERT_TRUE(read.bind(1, std::string("Rock/Song.mp3")).step(&status));
  EXPECT_EQ("The Band", read.text(0));
  EXPECT_EQ("Rock", read.text(1));
  EXPECT_EQ("First", read.text(2));
  EXPECT_EQ("Song", read.text(3));
  EXPECT_EQ(1999, read.integer(4));
  EXPECT_GT(read.integer(5), 200);
}

// With 41 files to read, several threads can finish out of turn; the test holds them to listing
// order and to their own tags all the same.
TEST_F(ScannerTest, FilesReadOnSeveralThreadsKeepTheirOwnTagsAndTheListingOrder) {
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i) {
    // File i is named 100 + i and has the artist i, so its name alone tells which tags belong to
    // it; i / 10 spreads the files over folders f0 to f3.
    ASSERT_TRUE(makeMusicFile(music("f" + std::to_string(i / 10) + "/" + std::to_string(100 + i) + ".flac"),
                              {"Artist " + std::to_string(i), "Genre", "", "", 0}));
  }
  std::ofstream(music("f1/broken.flac")) << "no audio";
  ScanSummary summary = scan();
  EXPECT_EQ(std::size_t{kFiles}, summary.added);
  ASSERT_EQ(1u, summary.problems.size());
  EXPECT_NE(std::string::npos, summary.problems[0].find("broken.flac"));
  // Progress counts up one file at a time, on the calling thread.
  for (std::size_t i = 0; i < progress_.size(); ++i) EXPECT_EQ(i, progress_[i].done);
  // Stored in the order the folders list them, each with its own file's tags.
  std::vector<std::string> listed;
  // The scan lists with the same kind of iterator, whose order is unspecified; the test relies on
  // it giving the same order twice.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(music())) {
    const std::string rel = entry.path().lexically_relative(music()).generic_string();
    if (entry.is_regular_file() && rel.find("broken") == std::string::npos) listed.push_back(rel);
  }
  Statement read;
  ASSERT_TRUE(catalog_->database().prepare("SELECT rel_path, artist FROM songs ORDER BY id", &read).ok);
  Status status;
  std::vector<std::string> stored;
  while (read.step(&status)) {
    stored.push_back(read.text(0));
    const std::string name = stored.back().substr(stored.back().find('/') + 1);
    // stoi stops at the dot: f1/112.flac gives 112, so its artist must be Artist 12.
    EXPECT_EQ("Artist " + std::to_string(std::stoi(name) - 100), read.text(1)) << stored.back();
  }
  EXPECT_EQ(listed, stored);
}

// One rescan meets a changed, a deleted, a new and an untouched file: a, b, d and c.
TEST_F(ScannerTest, RescansIncrementally) {
  ASSERT_TRUE(makeMusicFile(music("a.mp3"), {"A", "Rock", "", "", 0}));
  ASSERT_TRUE(makeMusicFile(music("b.mp3"), {"B", "Rock", "", "", 0}));
  ASSERT_TRUE(makeMusicFile(music("c.ogg"), {"C", "Pop", "", "", 0}));
  EXPECT_EQ(3u, scan().added);
  // Kept to show that a changed file updates its song rather than getting a new id.
  std::int32_t idOfA = walk()["\\\\PC\\music\\a.mp3"].id;

  ScanSummary again = scan();
  EXPECT_EQ(3u, again.unchanged);
  EXPECT_EQ(0u, again.added + again.updated + again.removed);

  ASSERT_TRUE(makeMusicFile(music("a.mp3"), {"", "", "", "", 0}, 0.6));
  std::filesystem::remove(music("b.mp3"));
  ASSERT_TRUE(makeMusicFile(music("d.flac"), {"D", "", "", "", 0}));
  ScanSummary changed = scan();
  EXPECT_EQ(1u, changed.updated);
  EXPECT_EQ(1u, changed.removed);
  EXPECT_EQ(1u, changed.added);
  EXPECT_EQ(1u, changed.unchanged);
  auto songs = walk();
  EXPECT_EQ(idOfA, songs["\\\\PC\\music\\a.mp3"].id);
  EXPECT_FALSE(songs["\\\\PC\\music\\a.mp3"].mixable);
  EXPECT_EQ(0u, songs.count("\\\\PC\\music\\b.mp3"));
}

TEST_F(ScannerTest, FilesWhoseNameHoldsALineBreakAreLeftOutAndReported) {
  std::error_code error;
  if (!std::filesystem::create_directories(music("Odd\rFolder"), error)) {
    GTEST_SKIP() << "this system's file names cannot hold a line break";
  }
  ASSERT_TRUE(makeMusicFile(music("Two Lines.mp3"), {"A", "Rock", "", "", 0}));
  ASSERT_TRUE(makeMusicFile(music("Odd\rFolder/b.mp3"), {"B", "Rock", "", "", 0}));
  ASSERT_TRUE(makeMusicFile(music("c.mp3"), {"C", "Rock", "", "", 0}));
  ScanSummary first = scan();
  EXPECT_EQ(2u, first.added);
  ASSERT_EQ(1u, first.problems.size());
  // The expected text holds a backslash and an r where the folder's name holds the carriage
  // return.
  EXPECT_EQ(music("Odd\\rFolder/b.mp3") +
                ": its name holds a line break, which no playlist can carry; left out of mixes",
            first.problems[0]);

  // A song renamed so that its name holds a line break leaves the catalog.
  std::filesystem::rename(music("Two Lines.mp3"), music("Two\nLines.mp3"));
  ScanSummary second = scan();
  EXPECT_EQ(1u, second.removed);
  // The file in the odd folder is reported again, along with the renamed song.
  EXPECT_EQ(2u, second.problems.size());
  auto songs = walk();
  EXPECT_EQ(1u, songs.size());
  EXPECT_EQ(1u, songs.count("\\\\PC\\music\\c.mp3"));
}

// Windows gives modification times in whole seconds, Linux in nanoseconds: a
// catalog scanned on the other system reads only the files changed since.
TEST_F(ScannerTest, TimesAreComparedInWholeSeconds) {
  ASSERT_TRUE(makeMusicFile(music("a.mp3"), {"A", "Rock", "", "", 0}));
  namespace fs = std::filesystem;
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  // floor rounds down even for times before the clock's epoch, where a cast would round towards
  // zero.
  fs::file_time_type second = std::chrono::floor<seconds>(fs::last_write_time(music("a.mp3")));
  // At 750 ms into its second the file differs from each stored time below, so an exact comparison
  // would read it again in every case.
  fs::last_write_time(music("a.mp3"), second + milliseconds(750));
  EXPECT_EQ(1u, scan().added);

  struct Case {
    fs::file_time_type stored;
    bool readAgain;
  } cases[] = {{second, false}, {second + milliseconds(999), false}, {second - milliseconds(1), true},
               {second + seconds(1), true}};
  for (const Case& c : cases) {
    // Overwrites the one song's stored time; the size still matches, so the time alone decides.
    // Within the same second, at 0 and 999 ms, nothing is read; 1 ms before it and 1 s after it
    // are other seconds.
    std::string sql = "UPDATE songs SET mtime = " + std::to_string(c.stored.time_since_epoch().count());
    Status status = catalog_->database().exec(sql.c_str());
    ASSERT_TRUE(status.ok) << status.description;
    ScanSummary summary = scan();
    EXPECT_EQ(c.readAgain ? 1u : 0u, summary.updated) << (c.stored - second).count();
  }
}

TEST_F(ScannerTest, AMissingRootKeepsItsSongs) {
  ASSERT_TRUE(makeMusicFile(music("a.mp3"), {"A", "Rock", "", "", 0}));
  EXPECT_EQ(1u, scan().added);
  // To the scan this looks like a drive that is not there: the root cannot be opened, so it gives
  // one problem and no removals.
  std::filesystem::rename(music(), dir_.file("away"));
  ScanSummary summary = scan();
  EXPECT_EQ(0u, summary.removed);
  ASSERT_EQ(1u, summary.problems.size());
  EXPECT_EQ(1u, walk().size());
}

}  // namespace
}  // namespace songlib
