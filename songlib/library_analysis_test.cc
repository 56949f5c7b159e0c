/*
 * Runs analyseLibrary() on short generated songs and checks what it leaves behind: the summary,
 * the callbacks, the catalog's counts and failure reasons, and the mixes made from them. The
 * fixture gives each test a fresh catalog with one root. Songs get in either through add() and
 * enter(), which write the record directly, or through a real scan in the format test. A song's
 * file must exist before its record is made, because the record holds the file's size and time.
 * After analyse(), tests read results back through the same catalog, or through a CatalogLibrary
 * opened on the same database file.
 */
#include "songlib/library_analysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "songlib/scanner.h"
#include "songlib/catalog_library.h"
#include "songlib/mixer_kind.h"
#include "testing/test_music.h"
#include "testing/temp_dir.h"

namespace songlib {
namespace {

using analysis::AnalysisStatus;
using testing_support::TempDir;
using testing_support::makeMusicFile;
using testing_support::TestTags;

// A catalog over real music files made with sox; each song is entered as a scan
// would enter it, with the file's own size and modification time.
class LibraryAnalysisTest : public ::testing::Test {
 protected:
  // The root has a local path, where the files are made, and a share path. enter() builds entry
  // paths from the same share prefix, so the two must be changed together.
  void SetUp() override {
    ASSERT_TRUE(Catalog::open(dir_.file("songlib.db"), true, &catalog_).ok);
    ASSERT_TRUE(catalog_->addRoot(dir_.file("music"), "\\\\PC\\music", &root_).ok);
  }
  // The file is made first, since enter() reads its size and modification time from disk.
  std::int64_t add(const std::string& rel, const TestTags& tags, double seconds, const std::string& sound) {
    EXPECT_TRUE(makeMusicFile(dir_.file("music/" + rel), tags, seconds, sound)) << rel;
    return enter(rel, tags);
  }
  // With id 0 the song is a new one and the id returned is the one saveSong() filled in. Given an
  // existing id, the record of that song is written again with the file's present stamp, as after
  // a rescan.
  std::int64_t enter(const std::string& rel, const TestTags& tags, std::int64_t id = 0) {
    SongRecord song;
    song.id = id;
    song.rootId = root_;
    song.relPath = rel;
    song.entryPath = entryPathOf("\\\\PC\\music", rel);
    std::string path = dir_.file("music/" + rel);
    // The stamp ties an analysis to one state of the file: storeAnalysis() refuses a result whose
    // stamp differs from the catalog's.
    song.stamp = {static_cast<std::int64_t>(std::filesystem::file_size(path)),
                  std::filesystem::last_write_time(path).time_since_epoch().count()};
    song.tags.artist = tags.artist;
    song.tags.genre = tags.genre;
    song.tags.title = tags.title;
    EXPECT_TRUE(catalog_->saveSong(&song).ok);
    return song.id;
  }
  // The usual library: three good songs of different sound and one of each failure.
  void addLibrary() {
    // Tests rely on this order: good_[0] is pad.flac, good_[1] noise.mp3 and good_[2] lead.ogg.
    // The last has no tags on purpose, so only its analysis can make it mixable.
    good_ = {add("pad.flac", {"Pads", "Ambient"}, 12, "sine 220 sine 330 tremolo 0.3 40"),
             add("noise.mp3", {"Noise", "Noise"}, 11, "pinknoise tremolo 8 90"),
             add("lead.ogg", {}, 12, "square 660 tremolo 5 60")};
    add("short.wav", {}, 4, "sine 440");
    add("silent.flac", {"Quiet"}, 12, "sine 440 vol 0");
    // The temporary stream is closed at the end of this statement, so all the bytes are on disk
    // before enter() reads the file's size.
    std::ofstream(dir_.file("music/broken.mp3")) << "these bytes are no audio, " << std::string(4000, 'x');
    enter("broken.mp3", {"Broken"});
  }
  // failures_ and progress_ are not cleared here, so they add up over several runs in one test.
  // The callbacks run on worker threads but one at a time, so they need no lock.
  LibraryAnalysisSummary analyse(unsigned jobs = 2) {
    LibraryAnalysisOptions options;
    options.jobs = jobs;
    options.onFailure = [this](const AnalysisFailure& failure) {
      failures_[std::filesystem::path(failure.path).filename().string()] = failure.status;
    };
    options.onProgress = [this](const AnalysisProgress& progress) { progress_.push_back(progress.done); };
    LibraryAnalysisSummary summary;
    Status status = analyseLibrary(*catalog_, options, &summary);
    EXPECT_TRUE(status.ok) << status.description;
    return summary;
  }

  // Declared before catalog_ and so destroyed after it: the database is closed before its folder
  // goes.
  TempDir dir_;
  std::unique_ptr<Catalog> catalog_;
  std::int64_t root_ = 0;
  std::vector<std::int64_t> good_;
  std::vector<WalkEntry> walk() {
    std::vector<WalkEntry> entries;
    EXPECT_TRUE(catalog_->loadWalk(&entries).ok);
    return entries;
  }

  // Keyed by file name without folder, so songs in one test need different names; a later failure
  // of the same file replaces the earlier status.
  std::map<std::string, AnalysisStatus> failures_;
  std::vector<std::size_t> progress_;
};

TEST_F(LibraryAnalysisTest, AnalysesEverySongAndReportsFailuresByKind) {
  addLibrary();
  LibraryAnalysisSummary summary = analyse();
  EXPECT_EQ(6u, summary.pending);
  EXPECT_EQ(3u, summary.analysed);
  EXPECT_EQ(3u, summary.failed);
  EXPECT_EQ((std::map<std::string, AnalysisStatus>{{"broken.mp3", AnalysisStatus::cannotDecode},
                                                   {"short.wav", AnalysisStatus::tooShort},
                                                   {"silent.flac", AnalysisStatus::silent}}),
            failures_);
  // The count goes up inside the serialised callback, failures included, so it runs from 1 to 6
  // without gaps even when two workers finish songs out of order.
  EXPECT_EQ((std::vector<std::size_t>{1, 2, 3, 4, 5, 6}), progress_);
  CatalogStats stats;
  ASSERT_TRUE(catalog_->stats(&stats).ok);
  EXPECT_EQ(3, stats.analysed);
  EXPECT_EQ(1, stats.cannotDecode);
  EXPECT_EQ(1, stats.silent);
  EXPECT_EQ(1, stats.tooShort);
  EXPECT_EQ(0, stats.pendingAnalysis);
  EXPECT_EQ(3, stats.mixable);  // two by their tags, lead.ogg as analysed; the failed songs not at all
  analysis::LibraryStatistics statistics;
  bool found = false;
  ASSERT_TRUE(catalog_->featureStatistics(&statistics, &found).ok);
  ASSERT_TRUE(found);
  // Only the three songs stored with features count, not the three failures.
  EXPECT_EQ(3u, statistics.songCount);
  EXPECT_GT(statistics.deviation[analysis::kFlatnessMean], 0);
}

TEST_F(LibraryAnalysisTest, AnalysesOnlyNewChangedAndStaleSongs) {
  addLibrary();
  analyse();
  // The three failed songs are not pending either: a stored failure counts as done while file and
  // analysis stay the same.
  EXPECT_EQ(0u, analyse().pending);  // nothing new

  // A changed file, entered again by a scan, is analysed again.
  ASSERT_TRUE(makeMusicFile(dir_.file("music/pad.flac"), {"Pads", "Ambient"}, 13, "brownnoise"));
  // Moves the time forward by 5 s, so the stamp differs even where the file system keeps coarse
  // times or the test runs within one tick.
  std::filesystem::last_write_time(dir_.file("music/pad.flac"),
                                   std::filesystem::last_write_time(dir_.file("music/pad.flac")) +
                                       std::chrono::seconds(5));
  enter("pad.flac", {"Pads", "Ambient"}, good_[0]);
  failures_.clear();
  LibraryAnalysisSummary summary = analyse();
  EXPECT_EQ(1u, summary.pending);
  EXPECT_EQ(1u, summary.analysed);

  // Vectors of another analysis version are stale: every song is analysed again.
  ASSERT_TRUE(catalog_->database().exec("UPDATE features SET version = version - 1").ok);
  // The version kept with the songs goes back as well, which makes the failed songs stale too: 3
  // analysed + 3 failed = 6 pending.
  ASSERT_TRUE(catalog_->database().exec("UPDATE songs SET analysis_version = analysis_version - 1").ok);
  CatalogStats stats;
  ASSERT_TRUE(catalog_->stats(&stats).ok);
  EXPECT_EQ(6, stats.pendingAnalysis);
  EXPECT_EQ(2, stats.mixable);  // by tags only, until analysed again; failed songs stay out meanwhile
  summary = analyse(1);
  EXPECT_EQ(6u, summary.pending);
  EXPECT_EQ(3u, summary.analysed);
  EXPECT_EQ(0u, analyse().pending);
}

TEST_F(LibraryAnalysisTest, AFileThatCannotBeReadKeepsItsReasonAndIsTriedAgainAtEveryRun) {
  addLibrary();
  const std::string pad = dir_.file("music/pad.flac");
  // The catalog still holds the song; only its file is missing. The new place is outside the music
  // folder.
  std::filesystem::rename(pad, dir_.file("away.flac"));  // gone since the scan
  LibraryAnalysisSummary summary = analyse();
  // The six pending songs split into 2 analysed, 3 failed and 1 unreadable.
  EXPECT_EQ(1u, summary.unreadable);
  EXPECT_EQ(3u, summary.failed);
  EXPECT_EQ(AnalysisStatus::unreadable, failures_["pad.flac"]);
  CatalogStats stats;
  ASSERT_TRUE(catalog_->stats(&stats).ok);
  EXPECT_EQ(1, stats.unreadable);
  std::vector<StoredFailure> stored;
  ASSERT_TRUE(catalog_->analysisFailures(AnalysisStatus::unreadable, &stored).ok);
  ASSERT_EQ(1u, stored.size());
  EXPECT_EQ(pad, stored[0].path);
  EXPECT_NE(std::string::npos, stored[0].reason.find(pad)) << stored[0].reason;
  EXPECT_NE(std::string::npos, stored[0].reason.find("No such file")) << stored[0].reason;
  // A failure of the audio itself keeps its reason too, and is not tried again.
  ASSERT_TRUE(catalog_->analysisFailures(AnalysisStatus::cannotDecode, &stored).ok);
  ASSERT_EQ(1u, stored.size());
  EXPECT_NE(std::string::npos, stored[0].reason.find("broken.mp3")) << stored[0].reason;

  EXPECT_EQ(1u, analyse().pending);  // still gone: tried again, nothing else
  // Renaming keeps size and modification time, so the stamp still matches the catalog. The song is
  // pending because it was unreadable, not because it looks changed.
  std::filesystem::rename(dir_.file("away.flac"), pad);
  summary = analyse();
  EXPECT_EQ(1u, summary.pending);
  EXPECT_EQ(1u, summary.analysed);
  ASSERT_TRUE(catalog_->stats(&stats).ok);
  EXPECT_EQ(0, stats.unreadable);
  EXPECT_EQ(3, stats.analysed);
  EXPECT_EQ(0u, analyse().pending);
}

TEST_F(LibraryAnalysisTest, EveryFormatIsScannedWithItsTagsAndAnalysed) {
  const struct {
    const char* name;
    const char* encoder;
  } formats[] = {{"song.mp3", ""}, {"song.flac", ""}, {"song.ogg", ""},  {"song.opus", ""},
                 {"song.m4a", ""}, {"alac.m4a", "alac"}, {"song.wma", ""}, {"song.aiff", ""},
                 {"song.wv", ""}};
  for (const auto& format : formats) {
    // The artist contains the file name, so each row read below can be checked against its own
    // rel_path and mixed-up tags would show.
    ASSERT_TRUE(makeMusicFile(dir_.file(std::string("music/") + format.name),
                              {"Band of " + std::string(format.name), "Rock", "Album", "Title", 0}, 11,
                              "sine 330 sine 440 tremolo 4 50", format.encoder))
        << format.name;
  }
  std::unique_ptr<TagReader> reader = createTagLibReader();
  ScanSummary scanned;
  ASSERT_TRUE(scanLibrary(*catalog_, *reader, nullptr, &scanned).ok);
  EXPECT_EQ(std::vector<std::string>{}, scanned.problems);
  EXPECT_EQ(std::size(formats), scanned.added);
  Statement read;
  ASSERT_TRUE(catalog_->database().prepare("SELECT rel_path, artist, genre, title, duration_ms FROM songs", &read).ok);
  Status status;
  std::size_t rows = 0;
  while (read.step(&status)) {
    ++rows;
    EXPECT_EQ("Band of " + read.text(0), read.text(1));
    EXPECT_EQ("Rock", read.text(2)) << read.text(0);
    EXPECT_EQ("Title", read.text(3)) << read.text(0);
    // Allows 100 ms either way, as lossy formats may not keep the exact length.
    EXPECT_NEAR(11000, read.integer(4), 100) << read.text(0);
  }
  // Without this count, a query that returned no rows would pass the loop unnoticed.
  EXPECT_EQ(std::size(formats), rows);
  LibraryAnalysisSummary summary = analyse();
  EXPECT_EQ(std::size(formats), summary.analysed);
  EXPECT_EQ((std::map<std::string, AnalysisStatus>{}), failures_);
}

TEST_F(LibraryAnalysisTest, AResultForAFileChangedMeanwhileIsDropped) {
  addLibrary();
  std::vector<PendingAnalysis> pending;
  ASSERT_TRUE(catalog_->songsToAnalyse(&pending).ok);
  ASSERT_EQ(6u, pending.size());
  PendingAnalysis stale = pending[0];
  stale.stamp.size += 1;  // a scan has seen the file change since the list was made
  // Starts as true, so the check below passes only if storeAnalysis() itself sets it to false. The
  // call still succeeds: a dropped result is not an error.
  bool stored = true;
  ASSERT_TRUE(catalog_->storeAnalysis(stale, AnalysisStatus::ok, {}, &stored).ok);
  EXPECT_FALSE(stored);
  PendingAnalysis gone = pending[0];
  gone.id = 999;
  ASSERT_TRUE(catalog_->storeAnalysis(gone, AnalysisStatus::ok, {}, &stored).ok);
  EXPECT_FALSE(stored);
  ASSERT_TRUE(catalog_->songsToAnalyse(&pending).ok);
  // Neither refused result marked its song as done, so all six are left for the next run.
  EXPECT_EQ(6u, pending.size());
}

TEST_F(LibraryAnalysisTest, TheGeneratorMixesAnalysedSeedsBySoundAndOthersByTags) {
  addLibrary();
  // lead.ogg has no tags, so it is mixable only once analysed.
  auto mixable = [&](const std::string& name, MixBasis* basis) {
    // Opened anew at each call, so it sees what the catalog holds at that moment, before or after
    // the analysis.
    CatalogLibrary library(dir_.file("songlib.db"), false);
    FoundSong song;
    std::vector<MixEntry> entries;
    EXPECT_TRUE(library.open().ok);
    EXPECT_TRUE(library.findSong(name, &song).ok);
    EXPECT_NE(SongFinding::kNotFound, song.finding) << name;
    if (song.finding != SongFinding::kFound) return false;
    EXPECT_TRUE(library.mixAround(song, MixSettings(), &entries).ok);
    // The basis comes from the second choice, the first one after the seed. If there is none,
    // MixBasis::seed is reported, which matches neither value the test expects.
    const std::vector<MixChoice>& choices = library.lastMix().choices;
    EXPECT_LE(2u, entries.size());
    *basis = choices.size() > 1 ? choices[1].basis : MixBasis::seed;
    return true;
  };
  MixBasis basis = MixBasis::seed;
  EXPECT_FALSE(mixable("lead.ogg", &basis));  // not yet analysed
  EXPECT_TRUE(mixable("pad.flac", &basis));
  EXPECT_EQ(MixBasis::tags, basis);

  analyse();
  EXPECT_TRUE(mixable("lead.ogg", &basis));
  EXPECT_EQ(MixBasis::features, basis);
  EXPECT_TRUE(mixable("pad.flac", &basis));
  EXPECT_EQ(MixBasis::features, basis);
  // A song added after the run is mixed by its tags at once.
  add("fresh.mp3", {"Fresh", "Ambient"}, 11, "sine 200");
  EXPECT_TRUE(mixable("fresh.mp3", &basis));
  EXPECT_EQ(MixBasis::tags, basis);
}

TEST_F(LibraryAnalysisTest, SongsWhoseAnalysisFoundNoMusicStayOutOfEveryMix) {
  addLibrary();
  // Before the analysis the tags tell nothing against them.
  std::int64_t fresh = add("fresh.mp3", {"Fresh", "Ambient"}, 11, "sine 200");
  analyse();
  std::set<std::int64_t> failed;
  for (const WalkEntry& entry : walk()) {
    if (entry.entryPath.find("short") != std::string::npos || entry.entryPath.find("silent") != std::string::npos ||
        entry.entryPath.find("broken") != std::string::npos) {
      failed.insert(entry.id);
      EXPECT_FALSE(entry.mixable) << entry.entryPath;
    }
  }
  // Guards the checks below, which would pass without testing anything if no path had matched.
  ASSERT_EQ(3u, failed.size());
  // Four seeds with two kinds of mixer make eight mixes, so both ways of choosing are tried from
  // every song that may start a mix.
  for (std::int64_t seed : {good_[0], good_[1], good_[2], fresh}) {
    for (MixerKind kind : {MixerKind::kLibraryDefault, MixerKind::kTags}) {
      Mix mix;
      ASSERT_TRUE(createMixStrategy(kind)->makeMix(*catalog_, {static_cast<std::int32_t>(seed), 10, 0}, &mix).ok);
      for (const MixChoice& choice : mix.choices) EXPECT_EQ(0u, failed.count(choice.id)) << seed << ": " << choice.id;
    }
  }
  // The generator finds them unmixable, tags or not.
  CatalogLibrary library(dir_.file("songlib.db"), false);
  ASSERT_TRUE(library.open().ok);
  for (const WalkEntry& entry : walk()) {
    if (failed.count(entry.id) == 0) continue;
    FoundSong song;
    ASSERT_TRUE(library.findSong(entry.entryPath, &song).ok);
    // The song is found but refused, which is a different answer from kNotFound.
    EXPECT_EQ(SongFinding::kNotMixable, song.finding) << entry.entryPath;
  }
}

}  // namespace
}  // namespace songlib
