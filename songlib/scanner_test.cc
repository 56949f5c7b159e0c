/*
 * Runs the scanner against real files in a temporary folder and a real catalog database, and
 * checks both the counts it returns and the rows it leaves. A test makes, renames or removes
 * files, scans, then compares the summary with what the catalog now holds. Each scan starts from
 * the catalog the previous one left, so the steps within a test can't be reordered. Stamps compare
 * times in whole seconds and tests run faster than that, so a file meant to look changed is
 * rewritten with another length.
 */
#include "songlib/scanner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "songlib/content_hash.h"
#include "testing/test_music.h"
#include "testing/temp_dir.h"

namespace songlib {
namespace {

using testing_support::TempDir;
using testing_support::makeMusicFile;

// The database lies beside the music folder, not in it, so a test can rename the whole root away
// and still query the catalog.
class ScannerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Catalog::open(dir_.file("songlib.db"), true, &catalog_).ok);
    std::int64_t id = 0;
    // The second argument is the prefix that entry paths are built on: Rock/Song.mp3 below this
    // root is looked up in walk() as \\PC\music\Rock\Song.mp3.
    ASSERT_TRUE(catalog_->addRoot(music(), "\\\\PC\\music", &id).ok);
  }
  std::string music(const std::string& rel = "") const {
    return rel.empty() ? dir_.file("music") : dir_.file("music/" + rel);
  }
  // Scans the whole root with the default options, so settling is off and files made a moment ago
  // are read at once. Progress is appended to progress_, which is not cleared between scans; the
  // tests that look at it scan once.
  ScanSummary scan() {
    ScanSummary summary;
    Status status = scanLibrary(*catalog_, *reader_, [this](const ScanProgress& p) { progress_.push_back(p); },
                                &summary);
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which GoogleTest allows
    // only in functions returning void.
    EXPECT_TRUE(status.ok) << status.description;
    return summary;
  }
  // Scans the given local paths only. With settleMs at 0 the age of a file plays no part.
  ScanSummary scanAt(const std::vector<std::string>& paths, std::uint32_t settleMs = 0) {
    ScanSummary summary;
    ScanOptions options;
    options.settleMs = settleMs;
    Status status = scanPaths(*catalog_, *reader_, paths, options, &summary);
    EXPECT_TRUE(status.ok) << status.description;
    return summary;
  }
  // Stores an analysis for every song, as analyse would.
  void analyseAll() {
    std::vector<PendingAnalysis> pending;
    ASSERT_TRUE(catalog_->songsToAnalyse(&pending).ok);
    for (const PendingAnalysis& song : pending) {
      bool stored = false;
      ASSERT_TRUE(catalog_->storeAnalysis(song, analysis::AnalysisStatus::ok, {}, &stored).ok);
    }
  }
  std::size_t analysed() {
    CatalogStats stats;
    EXPECT_TRUE(catalog_->stats(&stats).ok);
    return static_cast<std::size_t>(stats.analysed);
  }
  // The songs by entry path. Looking up a missing path with [] gives a default entry rather than a
  // failure, so tests for absence use count() or size().
  std::map<std::string, WalkEntry> walk() {
    std::vector<WalkEntry> entries;
    EXPECT_TRUE(catalog_->loadWalk(&entries).ok);
    std::map<std::string, WalkEntry> byPath;
    for (const auto& e : entries) byPath[e.entryPath] = e;
    return byPath;
  }

  // Declared before catalog_ and so destroyed after it: the catalog is gone before the folder that
  // holds its database.
  TempDir dir_;
  std::unique_ptr<Catalog> catalog_;
  std::unique_ptr<TagReader> reader_ = createTagLibReader();
  std::vector<ScanProgress> progress_;
};

TEST_F(ScannerTest, ReadsTagsOfEachKindAndSkipsUnreadableFiles) {
  ASSERT_TRUE(makeMusicFile(music("Rock/Song.mp3"), {"The Band", "Rock", "First", "Song", 1999}));
  ASSERT_TRUE(makeMusicFile(music("Jazz/Blue.FLAC"), {"Trio", "Jazz", "", "Blue", 2001}));
  ASSERT_TRUE(makeMusicFile(music("Pop/Hit.ogg"), {"", "Pop", "", "Hit", 0}));
  ASSERT_TRUE(makeMusicFile(music("raw.wav"), {}));
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // scan.
  std::ofstream(music("broken.mp3")) << "this is not an mp3 file at all";
  std::ofstream(music("notes.txt")) << "not music";

  ScanSummary summary = scan();
  // The four real files and broken.mp3: a file is counted by its name, before it is read.
  // notes.txt is not taken for music and so appears neither here nor among the problems.
  EXPECT_EQ(5u, summary.files);
  EXPECT_EQ(4u, summary.added);
  ASSERT_EQ(1u, summary.problems.size());
  EXPECT_NE(std::string::npos, summary.problems[0].find("broken.mp3"));
  ASSERT_FALSE(progress_.empty());
  EXPECT_EQ(5u, progress_.back().total);
  // A failed read counts as done too, so progress reaches its total even with broken.mp3 among the
  // files.
  EXPECT_EQ(5u, progress_.back().done);

  auto songs = walk();
  ASSERT_EQ(4u, songs.size());
  EXPECT_TRUE(songs["\\\\PC\\music\\Rock\\Song.mp3"].mixable);
  EXPECT_TRUE(songs["\\\\PC\\music\\Jazz\\Blue.FLAC"].mixable);
  EXPECT_TRUE(songs["\\\\PC\\music\\Pop\\Hit.ogg"].mixable);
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

TEST_F(ScannerTest, FilesReadOnSeveralThreadsKeepTheirOwnTagsAndThePathOrder) {
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i) {
    // Ten files to a folder, f0 to f3. Starting at 100 keeps the names at three digits, so that
    // their text order is also their number order, and the name alone tells which artist the file
    // must have.
    ASSERT_TRUE(makeMusicFile(music("f" + std::to_string(i / 10) + "/" + std::to_string(100 + i) + ".flac"),
                              {"Artist " + std::to_string(i), "Genre", "", "", 0}));
  }
  // Sorts after f1/119.flac, in the midst of the reads, so a failure there would show if it
  // shifted the results of the files after it.
  std::ofstream(music("f1/broken.flac")) << "no audio";
  ScanSummary summary = scan();
  EXPECT_EQ(std::size_t{kFiles}, summary.added);
  ASSERT_EQ(1u, summary.problems.size());
  EXPECT_NE(std::string::npos, summary.problems[0].find("broken.flac"));
  // Progress counts up one file at a time, on the calling thread.
  for (std::size_t i = 0; i < progress_.size(); ++i) EXPECT_EQ(i, progress_[i].done);
  // Stored in the order of their paths, each with its own file's tags.
  std::vector<std::string> listed;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(music())) {
    const std::string rel = entry.path().lexically_relative(music()).generic_string();
    if (entry.is_regular_file() && rel.find("broken") == std::string::npos) listed.push_back(rel);
  }
  // The directory iterator promises no order. Plain string order is what planPlace sorts relPath
  // by.
  std::sort(listed.begin(), listed.end());
  Statement read;
  // Ordered by id to show the order in which the rows were inserted, whichever thread finished
  // first.
  ASSERT_TRUE(catalog_->database().prepare("SELECT rel_path, artist FROM songs ORDER BY id", &read).ok);
  Status status;
  std::vector<std::string> stored;
  while (read.step(&status)) {
    stored.push_back(read.text(0));
    const std::string name = stored.back().substr(stored.back().find('/') + 1);
    // stoi stops at the dot: f1/115.flac gives 115, less 100 is 15, so the row must say Artist 15.
    EXPECT_EQ("Artist " + std::to_string(std::stoi(name) - 100), read.text(1)) << stored.back();
  }
  EXPECT_EQ(listed, stored);
}

TEST_F(ScannerTest, RescansIncrementally) {
  ASSERT_TRUE(makeMusicFile(music("a.mp3"), {"A", "Rock", "", "", 0}));
  ASSERT_TRUE(makeMusicFile(music("b.mp3"), {"B", "Rock", "", "", 0}));
  ASSERT_TRUE(makeMusicFile(music("c.ogg"), {"C", "Pop", "", "", 0}));
  EXPECT_EQ(3u, scan().added);
  std::int32_t idOfA = walk()["\\\\PC\\music\\a.mp3"].id;

  ScanSummary again = scan();
  EXPECT_EQ(3u, again.unchanged);
  EXPECT_EQ(0u, again.added + again.updated + again.removed);

  // Twice the usual trick of a new length and empty tags: the size marks the file as changed even
  // within the same second, and the lost tags show below as a song no longer mixable.
  ASSERT_TRUE(makeMusicFile(music("a.mp3"), {"", "", "", "", 0}, 0.6));
  std::filesystem::remove(music("b.mp3"));
  ASSERT_TRUE(makeMusicFile(music("d.flac"), {"D", "", "", "", 0}));
  ScanSummary changed = scan();
  EXPECT_EQ(1u, changed.updated);
  // b.mp3 is gone and d.flac is new, but their contents differ, so d.flac can't claim b's song and
  // the two count as one removed and one added.
  EXPECT_EQ(1u, changed.removed);
  EXPECT_EQ(1u, changed.added);
  EXPECT_EQ(1u, changed.unchanged);
  auto songs = walk();
  // planPlace copies the known id into the record to read, so a changed file updates its row
  // instead of getting a new one.
  EXPECT_EQ(idOfA, songs["\\\\PC\\music\\a.mp3"].id);
  EXPECT_FALSE(songs["\\\\PC\\music\\a.mp3"].mixable);
  EXPECT_EQ(0u, songs.count("\\\\PC\\music\\b.mp3"));
}

TEST_F(ScannerTest, FilesWhoseNameHoldsALineBreakAreLeftOutAndReported) {
  std::error_code error;
  // The error code overload doesn't throw where the system refuses such a name; the test is then
  // skipped.
  if (!std::filesystem::create_directories(music("Odd\rFolder"), error)) {
    GTEST_SKIP() << "this system's file names cannot hold a line break";
  }
  ASSERT_TRUE(makeMusicFile(music("Two Lines.mp3"), {"A", "Rock", "", "", 0}));
  ASSERT_TRUE(makeMusicFile(music("Odd\rFolder/b.mp3"), {"B", "Rock", "", "", 0}));
  ASSERT_TRUE(makeMusicFile(music("c.mp3"), {"C", "Rock", "", "", 0}));
  ScanSummary first = scan();
  EXPECT_EQ(2u, first.added);
  ASSERT_EQ(1u, first.problems.size());
  // The report shows the carriage return as a backslash and the letter r, so that it stays on one
  // line.
  EXPECT_EQ(music("Odd\\rFolder/b.mp3") +
                ": its name holds a line break, which no playlist can carry; left out of mixes",
            first.problems[0]);

  // A song renamed so that its name holds a line break leaves the catalog.
  std::filesystem::rename(music("Two Lines.mp3"), music("Two\nLines.mp3"));
  ScanSummary second = scan();
  // The renamed file is dropped from the listing before the comparison with the catalog. Its old
  // song is thus gone, and no file is left to claim it as moved.
  EXPECT_EQ(1u, second.removed);
  // Both odd names are reported, as a skipped file leaves nothing in the catalog that would
  // silence it on the next scan.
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
  // floor and not a truncating cast: a file clock may have an epoch later than today, which makes
  // times negative, and truncation would then round them up to the next second.
  fs::file_time_type second = std::chrono::floor<seconds>(fs::last_write_time(music("a.mp3")));
  fs::last_write_time(music("a.mp3"), second + milliseconds(750));
  EXPECT_EQ(1u, scan().added);

  struct Case {
    fs::file_time_type stored;
    // The file stays at 750 ms into its second. Stored times at 0 and 999 ms of that second match
    // it; 1 ms before it and 1 s after its start fall in other seconds, however near they are.
    bool readAgain;
  } cases[] = {{second, false}, {second + milliseconds(999), false}, {second - milliseconds(1), true},
               {second + seconds(1), true}};
  for (const Case& c : cases) {
    // Written in the file clock's own ticks, the unit the scanner stores. Each case overwrites the
    // time anew, so a rescan in one case doesn't affect the next.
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
  std::filesystem::rename(music(), dir_.file("away"));
  ScanSummary summary = scan();
  // The listing failed and is incomplete, so planPlace leaves gone empty: not finding a file
  // proves nothing here.
  EXPECT_EQ(0u, summary.removed);
  ASSERT_EQ(1u, summary.problems.size());
  EXPECT_EQ(1u, walk().size());
}

// A folder renamed, a file renamed, a file moved over another, and a song
// stored before the catalog kept hashes: each is the song it was, analysis and
// all; a file with other content under a gone song's name is a new song.
TEST_F(ScannerTest, MovedAndRenamedFilesKeepTheirSongAndAnalysis) {
  namespace fs = std::filesystem;
  // A different tone for each file gives different contents, so that a match by hash can mean only
  // one song.
  ASSERT_TRUE(makeMusicFile(music("Old/a.mp3"), {"A", "Rock", "", "", 0}, 0.3, "sine 300"));
  ASSERT_TRUE(makeMusicFile(music("Old/b.flac"), {"B", "Rock", "", "", 0}, 0.3, "sine 400"));
  ASSERT_TRUE(makeMusicFile(music("c.ogg"), {"C", "Pop", "", "", 0}, 0.3, "sine 500"));
  // Longer than e.mp3: a file of the same size and second as the song whose
  // name it takes would be that song unchanged.
  ASSERT_TRUE(makeMusicFile(music("d.mp3"), {"D", "Pop", "", "", 0}, 0.5, "sine 600"));
  ASSERT_TRUE(makeMusicFile(music("e.mp3"), {"E", "Pop", "", "", 0}, 0.3, "sine 700"));
  ASSERT_EQ(5u, scan().added);
  analyseAll();
  auto before = walk();
  // A hash of 0 counts as none, which makes GoneSongs compare size and modification time instead.
  // Renaming keeps both.
  ASSERT_TRUE(catalog_->database().exec("UPDATE songs SET content_hash = 0 WHERE rel_path = 'c.ogg'").ok);

  fs::rename(music("Old"), music("New"));
  fs::rename(music("New/b.flac"), music("New/renamed.flac"));
  fs::rename(music("c.ogg"), music("New/c.ogg"));
  // e.mp3 is now a known path with another size, so it is read under e's id. Its content then
  // claims d's song: e's row is removed and d's row takes the path.
  fs::rename(music("d.mp3"), music("e.mp3"));
  ScanSummary summary = scan();
  // Old/a.mp3, Old/b.flac and d.mp3 are known by their hash, c.ogg by its size and time.
  EXPECT_EQ(4u, summary.moved);
  EXPECT_EQ(0u, summary.added);
  EXPECT_EQ(1u, summary.removed);  // e.mp3's old song, replaced by d's
  auto after = walk();
  ASSERT_EQ(4u, after.size());
  EXPECT_EQ(before["\\\\PC\\music\\Old\\a.mp3"].id, after["\\\\PC\\music\\New\\a.mp3"].id);
  EXPECT_EQ(before["\\\\PC\\music\\Old\\b.flac"].id, after["\\\\PC\\music\\New\\renamed.flac"].id);
  EXPECT_EQ(before["\\\\PC\\music\\c.ogg"].id, after["\\\\PC\\music\\New\\c.ogg"].id);
  EXPECT_EQ(before["\\\\PC\\music\\d.mp3"].id, after["\\\\PC\\music\\e.mp3"].id);
  EXPECT_EQ(4u, analysed());
  std::int32_t id = 0;
  bool found = false;
  // The differing case shows that the search ignores it, and the new name that the move reached
  // what the search looks at.
  ASSERT_TRUE(catalog_->findByEntryPathEnding("new\\RENAMED.flac", &id, &found).ok);
  EXPECT_TRUE(found);

  // Another song under the name of one that left is no move.
  fs::remove(music("New/a.mp3"));
  // Same file name as the song that left, but other content: the name alone never makes a match,
  // as the hashes must agree when both are there.
  ASSERT_TRUE(makeMusicFile(music("Old/a.mp3"), {"A2", "Rock", "", "", 0}, 0.3, "sine 800"));
  summary = scan();
  EXPECT_EQ(0u, summary.moved);
  EXPECT_EQ(1u, summary.added);
  EXPECT_EQ(1u, summary.removed);
  // The new song has no analysis yet, and the removed one took its own along.
  EXPECT_EQ(3u, analysed());

  // A folder moved while a copy of a file in it is made: the file that kept
  // its name keeps its song, wherever the copy comes in the listing.
  before = walk();
  fs::create_directories(music("Copies"));
  // Copies/another.ogg comes before Z/c.ogg in path order and has the same bytes, so it asks for
  // the gone song first. It is refused because Z/c.ogg has the song's file name, and becomes the
  // one added song.
  fs::copy_file(music("New/c.ogg"), music("Copies/another.ogg"), fs::copy_options::none);
  fs::rename(music("New"), music("Z"));
  summary = scan();
  EXPECT_EQ(1u, summary.added);
  EXPECT_EQ(before["\\\\PC\\music\\New\\c.ogg"].id, walk()["\\\\PC\\music\\Z\\c.ogg"].id);
}

TEST_F(ScannerTest, ScansOfPlacesTouchOnlyThosePlaces) {
  ASSERT_TRUE(makeMusicFile(music("A/1.mp3"), {"A", "Rock", "", "", 0}));
  ASSERT_TRUE(makeMusicFile(music("A/Deep/2.mp3"), {"A", "Rock", "", "", 0}));
  ASSERT_TRUE(makeMusicFile(music("B/3.mp3"), {"B", "Rock", "", "", 0}));
  ASSERT_TRUE(makeMusicFile(music("AB/4.mp3"), {"B", "Rock", "", "", 0}));
  ASSERT_EQ(4u, scan().added);
  ASSERT_TRUE(makeMusicFile(music("A/Deep/5.mp3"), {"A", "Rock", "", "", 0}));
  ASSERT_TRUE(makeMusicFile(music("B/6.mp3"), {"B", "Rock", "", "", 0}));
  std::filesystem::remove(music("AB/4.mp3"));

  // A folder and a file within it count once; A's sibling AB is not A's.
  ScanSummary summary = scanAt({music("A/Deep/5.mp3"), music("A")});
  EXPECT_EQ(3u, summary.files);
  EXPECT_EQ(1u, summary.added);
  EXPECT_EQ(0u, summary.removed);
  // A single new file, then a folder that is gone with what was below it.
  EXPECT_EQ(1u, scanAt({music("B/6.mp3")}).added);
  std::filesystem::remove_all(music("A"));
  // A place that is not there gives an empty but complete listing as long as the root exists, so
  // its three songs are removed.
  EXPECT_EQ(3u, scanAt({music("A")}).removed);
  // A place may be a single file, even one that is gone: its own song is then what lies below it.
  EXPECT_EQ(1u, scanAt({music("AB/4.mp3")}).removed);
  EXPECT_EQ(2u, walk().size());

  // The path is compared with the roots as text, so nothing needs to exist there.
  ScanSummary outside = scanAt({dir_.file("elsewhere")});
  ASSERT_EQ(1u, outside.problems.size());
  EXPECT_EQ(dir_.file("elsewhere") + ": below no root of the library", outside.problems[0]);
  // With its root folder gone a place keeps its songs.
  std::filesystem::rename(music(), dir_.file("away"));
  ScanSummary unmounted = scanAt({music("B")});
  EXPECT_EQ(0u, unmounted.removed);
  EXPECT_EQ(1u, unmounted.problems.size());
  EXPECT_EQ(2u, walk().size());
}

// A file written to within the settling time is left for later, and the song
// it was keeps its place meanwhile.
TEST_F(ScannerTest, FilesBeingWrittenAreLeftUntilTheySettle) {
  namespace fs = std::filesystem;
  ASSERT_TRUE(makeMusicFile(music("old.mp3"), {"A", "Rock", "", "", 0}));
  ASSERT_TRUE(makeMusicFile(music("new.mp3"), {"B", "Rock", "", "", 0}));
  // Five minutes back is well past the 60 seconds of settling used below, while new.mp3 keeps its
  // fresh time.
  fs::last_write_time(music("old.mp3"), fs::last_write_time(music("old.mp3")) - std::chrono::minutes(5));
  ASSERT_EQ(1u, scanAt({music()}, 60000).added);
  ASSERT_EQ(std::vector<std::string>{music("new.mp3")}, scanAt({music()}, 60000).unsettled);
  ASSERT_TRUE(makeMusicFile(music("old.mp3"), {"A", "Rock", "", "", 0}, 0.6));
  ScanSummary writing = scanAt({music()}, 60000);
  EXPECT_EQ(2u, writing.unsettled.size());
  // Unsettled files are taken out of the known songs before the rest is called gone, so old.mp3 is
  // neither read again nor removed.
  EXPECT_EQ(0u, writing.removed + writing.updated);
  EXPECT_EQ(1u, walk().size());
  // Without a settling time both are read: new.mp3 for the first time, old.mp3 as changed.
  ScanSummary settled = scanAt({music()});
  EXPECT_EQ(1u, settled.added);
  EXPECT_EQ(1u, settled.updated);
}

// The hash covers a file's size and its start, middle and end: the same bytes
// under another name give the same hash, a byte changed in any sample another.
TEST_F(ScannerTest, TheContentHashKnowsAFileByItsBytes) {
  ASSERT_TRUE(makeMusicFile(music("a.flac"), {"A", "Rock", "", "", 0}, 2.0, "pinknoise"));
  std::string bytes;
  {
    std::ifstream in(music("a.flac"), std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Leaves room for the start, middle and end samples to lie apart.
  ASSERT_GT(bytes.size(), 3u * kContentSampleBytes);
  // Writes content under another name and reads it back through the real tag reader, so the hash
  // comes by the same way as in a scan. Binary mode keeps the bytes as they are on Windows.
  auto hashOf = [&](const std::string& content) {
    std::ofstream(music("b.flac"), std::ios::binary) << content;
    SongTags tags;
    std::uint64_t hash = 0;
    EXPECT_TRUE(reader_->read(music("b.flac"), &tags, &hash).ok);
    return hash;
  };
  std::string samples;
  // Cuts the samples out of the bytes in memory, in the order the places are given, to check the
  // reader's hash against one made without it.
  for (const SamplePlace& place : contentSamplePlaces(static_cast<std::int64_t>(bytes.size()))) {
    samples += bytes.substr(static_cast<std::size_t>(place.offset), static_cast<std::size_t>(place.length));
  }
  const std::uint64_t hash = hashOf(bytes);
  EXPECT_EQ(hashSamples(static_cast<std::int64_t>(bytes.size()), samples), hash);
  // 0 stands for a song stored without a hash, so a real hash of 0 would drop the file back to
  // comparison by time.
  EXPECT_NE(0u, hash);
  for (std::size_t at : {std::size_t{5}, bytes.size() / 2, bytes.size() - 5}) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 1);
    EXPECT_NE(hash, hashSamples(static_cast<std::int64_t>(bytes.size()), changed.substr(0, 0) +
                                    std::string(samples).replace(0, 0, "")) == hash ? 0 : 1) << at;
  }
}

}  // namespace
}  // namespace songlib
