// The songlib program's analysis run, killed after its first stored result and
// run again: the second run finishes only the songs the first left.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/process.h"
#include "songlib/catalog.h"
#include "testing/test_music.h"
#include "testing/temp_dir.h"

namespace songlib {
namespace {

using testing_support::TempDir;
using testing_support::makeMusicFile;

constexpr int kSongs = 8;

class AnalyseProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    catalog_ = dir_.file("songlib.db");
    // The first song (scanned on its own, so it has the first id) is too short:
    // its failure line shows that a result is stored. The others take a while.
    ASSERT_TRUE(makeMusicFile(dir_.file("music/00 short.wav"), {}, 3));
    ASSERT_EQ(0, songlib({"root", "add", dir_.file("music"), "\\\\PC\\music"}, nullptr).exitCode);
    ASSERT_EQ(0, songlib({"scan"}, nullptr).exitCode);
    for (int i = 1; i < kSongs; ++i) {
      std::string name = "music/" + std::to_string(10 + i) + " song.wav";
      ASSERT_TRUE(makeMusicFile(dir_.file(name), {}, 30, "sine " + std::to_string(200 + 50 * i) + " tremolo 4 50"));
    }
    ASSERT_EQ(0, songlib({"scan"}, nullptr).exitCode);
  }
  // Runs songlib on the test catalog through a shell that first writes its process
  // id, with standard output joined to standard error; lines go to onLine.
  platform::ProcessResult songlib(const std::vector<std::string>& args,
                                  const std::function<void(const std::string&)>& onLine) {
    std::vector<std::string> shellArgs = {"-c", "echo \"pid $$\" >&2; exec \"$0\" \"$@\" 1>&2", SONGLIB_PROGRAM,
                                          "--db", catalog_};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return platform::systemProcessRunner().runAndWait({"/bin/sh", shellArgs, onLine});
  }
  CatalogStats stats() {
    std::unique_ptr<Catalog> catalog;
    EXPECT_TRUE(Catalog::open(catalog_, false, &catalog).ok);
    CatalogStats figures;
    EXPECT_TRUE(catalog->stats(&figures).ok);
    return figures;
  }

  TempDir dir_;
  std::string catalog_;
};

TEST_F(AnalyseProgramTest, AKilledRunKeepsItsResultsAndTheNextRunDoesTheRest) {
  std::string pid;
  bool killed = false;
  platform::ProcessResult first = songlib({"analyse", "--jobs", "1"}, [&](const std::string& line) {
    if (line.compare(0, 4, "pid ") == 0) pid = line.substr(4);
    if (!killed && line.find("failed: ") != std::string::npos) {
      killed = platform::systemProcessRunner().runAndWait({"/bin/kill", {"-KILL", pid}}).exitCode == 0;
    }
  });
  ASSERT_TRUE(killed);
  EXPECT_NE(0, first.exitCode);
  CatalogStats afterKill = stats();
  std::int64_t done = afterKill.analysed + afterKill.tooShort;
  EXPECT_EQ(1, afterKill.tooShort);
  ASSERT_GE(done, 1);
  ASSERT_LT(done, kSongs) << "the run ended before it could be killed";

  std::vector<std::string> lines;
  platform::ProcessResult second =
      songlib({"analyse"}, [&](const std::string& line) { lines.push_back(line); });
  EXPECT_EQ(0, second.exitCode);
  std::string summary = "Analysed " + std::to_string(kSongs - done) + " of " + std::to_string(kSongs - done) +
                        " songs to analyse";
  bool summarised = false;
  for (const std::string& line : lines) {
    EXPECT_EQ(std::string::npos, line.find("failed: ")) << "analysed again: " << line;
    if (line.find(summary) == 0) summarised = true;
  }
  EXPECT_TRUE(summarised) << summary;
  CatalogStats finished = stats();
  EXPECT_EQ(kSongs - 1, finished.analysed);
  EXPECT_EQ(0, finished.pendingAnalysis);
}

}  // namespace
}  // namespace songlib
