// Every rule the mixes promise, checked in every mix around every song of a whole
// library: the synthetic corpus of four styles (bench/analysis/make_corpus.sh, short
// songs) with a few songs that fail at analysis, and the real music corpus
// (scripts/fetch-music-corpus.sh) when it is in its cache.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/process.h"
#include "songlib/catalog.h"
#include "songlib/library_analysis.h"
#include "songlib/mixer_kind.h"
#include "songlib/scanner.h"
#include "testing/test_music.h"
#include "testing/mix_audit.h"
#include "testing/temp_dir.h"

namespace songlib {
namespace {

using testing_support::TempDir;

constexpr int kSongsPerStyle = 6;
constexpr int kLongestSeconds = 16;

// Runs a script; the last line it prints (on either stream) goes to lastLine.
bool runScript(const std::vector<std::string>& args, std::string* lastLine) {
  std::vector<std::string> shellArgs = {"-c", "exec /bin/bash \"$@\" 1>&2", "bash"};
  shellArgs.insert(shellArgs.end(), args.begin(), args.end());
  platform::ProcessResult result = platform::systemProcessRunner().runAndWait(
      {"/bin/sh", shellArgs, [&](const std::string& line) { if (lastLine) *lastLine = line; }});
  return result.end == platform::ProcessEnd::kExited && result.exitCode == 0;
}

class CorpusMixTest : public ::testing::Test {
 protected:
  // A catalog of the music below folder, scanned and analysed.
  void catalogue(const std::string& folder) {
    ASSERT_TRUE(Catalog::open(dir_.file("songlib.db"), true, &catalog_).ok);
    std::int64_t root = 0;
    ASSERT_TRUE(catalog_->addRoot(folder, "\\\\PC\\music", &root).ok);
    std::unique_ptr<TagReader> reader = createTagLibReader();
    ScanSummary scanned;
    ASSERT_TRUE(scanLibrary(*catalog_, *reader, nullptr, &scanned).ok);
    ASSERT_GT(scanned.added, 10u);
    LibraryAnalysisSummary analysed;
    ASSERT_TRUE(analyseLibrary(*catalog_, {}, &analysed).ok);
    ASSERT_GT(analysed.analysed, 10u);
  }

  // Mixes around every mixable song with both mixers, in several lengths, and once
  // more one after another into the history; every mix must keep every rule.
  void checkEveryMix() {
    std::map<std::int32_t, testing_support::AuditSong> songs = testing_support::auditSongs(*catalog_);
    std::vector<WalkEntry> walk;
    ASSERT_TRUE(catalog_->loadWalk(&walk).ok);
    std::vector<std::int32_t> byTags, bySound;
    std::vector<TagProfile> profiles;
    std::vector<FeatureSong> analysed;
    ASSERT_TRUE(catalog_->loadTagProfiles(&profiles).ok);
    ASSERT_TRUE(catalog_->loadSoundVectors(&analysed).ok);
    for (const TagProfile& profile : profiles) byTags.push_back(profile.id);
    for (const FeatureSong& song : analysed) bySound.push_back(song.id);
    struct Run {
      MixerKind kind;
      const std::vector<std::int32_t>* seeds;
      MixRequest request;
      bool record;
    } runs[] = {
        {MixerKind::kLibraryDefault, &bySound, {0, 5, 0}, false},
        {MixerKind::kLibraryDefault, &bySound, {0, 10, 0}, false},
        {MixerKind::kLibraryDefault, &bySound, {0, 20, 30}, false},
        {MixerKind::kLibraryDefault, &bySound, {0, 10, 0}, true},
        {MixerKind::kTags, &byTags, {0, 10, 0}, false},
        {MixerKind::kTags, &byTags, {0, 20, 0}, false},
    };
    int mixes = 0;
    for (const Run& run : runs) {
      for (std::int32_t seed : *run.seeds) {
        MixRequest request = run.request;
        request.seedId = seed;
        Mix mix;
        ASSERT_TRUE(createMixStrategy(run.kind)->makeMix(*catalog_, request, &mix).ok);
        ++mixes;
        std::vector<std::string> broken = testing_support::brokenRules(mix, seed, songs);
        EXPECT_TRUE(broken.empty()) << "mix of " << request.size << " around song " << seed << ": " << broken[0];
        bool shorter = request.minutes > 0 ? mix.lengthMs < request.minutes * 60000LL
                                           : static_cast<int>(mix.choices.size()) < request.size;
        EXPECT_EQ(shorter, !describeShortMix(mix, request).empty()) << "around song " << seed;
        if (run.record) {
          ASSERT_TRUE(catalog_->recordMixHistory(idsOf(mix.choices)).ok);
        }
      }
    }
    std::printf("%d mixes around %zu songs checked\n", mixes, bySound.size());
  }

  TempDir dir_;
  std::unique_ptr<Catalog> catalog_;
};

TEST_F(CorpusMixTest, EveryMixOfTheSyntheticCorpusKeepsEveryRule) {
  std::string corpus = dir_.file("corpus");
  ASSERT_TRUE(runScript({SYNTHETIC_CORPUS_SCRIPT, std::to_string(kSongsPerStyle), corpus,
                         std::to_string(kLongestSeconds)},
                        nullptr));
  // Songs that fail at analysis, though their tags would let them be mixed.
  ASSERT_TRUE(testing_support::makeMusicFile(corpus + "/music/jingle.ogg", {"Pulse Width", "Electronic", "", "Jingle"}, 3));
  ASSERT_TRUE(testing_support::makeMusicFile(corpus + "/music/quiet.flac", {"Slow Rooms", "Ambient", "", "Quiet"}, 11, "sine 440 vol 0"));
  std::ofstream(corpus + "/music/broken.mp3") << "no audio here" << std::string(5000, 'x');
  catalogue(corpus + "/music");
  checkEveryMix();
}

TEST_F(CorpusMixTest, EveryMixOfTheRealCorpusKeepsEveryRule) {
  if (CORPUS_SANITIZED) GTEST_SKIP() << "the real corpus is checked in the plain build: analysed here it takes minutes";
  std::string corpus;
  if (!runScript({MUSIC_CORPUS_SCRIPT, "--where"}, &corpus) || corpus.empty()) {
    GTEST_SKIP() << "skipped, the real music corpus is not in its cache: " << corpus;
  }
  // The analysed catalog is kept beside the corpus, one per analysis version: the
  // analysis of the real corpus takes a minute of processor time.
  std::string kept = corpus + "/analysed-v" + std::to_string(analysis::kAnalysisVersion) + ".db";
  std::error_code error;
  if (std::filesystem::copy_file(kept, dir_.file("songlib.db"), error)) {
    ASSERT_TRUE(Catalog::open(dir_.file("songlib.db"), false, &catalog_).ok);
  } else {
    catalogue(corpus + "/music");
    ASSERT_TRUE(catalog_->database().exec(("VACUUM INTO '" + dir_.file("kept.db") + "'").c_str()).ok);
    std::filesystem::rename(dir_.file("kept.db"), kept, error);  // a corpus folder we cannot write keeps none
  }
  checkEveryMix();
}

}  // namespace
}  // namespace songlib
