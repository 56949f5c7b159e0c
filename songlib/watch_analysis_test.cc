/*
 * Tests the watch's analysis thread from outside: a fake runner plays back the lines and the end
 * of the analysis program, and the checks read the log, the reported state and the recorded
 * arguments. A round builds a WatchAnalysis, starts it, waits for an expected log line and stops
 * it. The analysis thread fills log_ while the test's thread searches it, so both hold mutex_ as
 * long as the round runs. Time is the fake clock's, so rates and durations come out exact.
 */
#include "songlib/watch_analysis.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "songlib/catalog.h"
#include "songlib/errors.h"
#include "testing/fake_clock.h"
#include "testing/fake_process_runner.h"
#include "testing/temp_dir.h"

namespace songlib {
namespace {

using platform::ProcessEnd;

class WatchAnalysisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::unique_ptr<Catalog> catalog;
    // Makes the catalog file; this connection goes at the end of SetUp, and the analysis opens one
    // of its own by path.
    ASSERT_TRUE(Catalog::open(path_, true, &catalog).ok);
    runner_.installed = {"songlib"};
  }
  // Runs one round of the analysis; true once it logged a line holding until.
  bool runRound(const std::string& until) {
    WatchAnalysis analysis(path_, 2, AnalysisProgram{runner_, "songlib", true}, clock_, report_,
                           [this](const std::string& line) {
                             std::lock_guard<std::mutex> lock(mutex_);
                             log_ += line + "\n";
                             logged_.notify_all();
                           });
    analysis.start();
    bool seen = false;
    {
      // The limit of 20 s is real time, not the fake clock's, and ends a round whose line never
      // comes. wait_for looks at the log first, so a line logged before the wait is not missed.
      std::unique_lock<std::mutex> lock(mutex_);
      seen = logged_.wait_for(lock, std::chrono::seconds(20),
                              [&] { return log_.find(until) != std::string::npos; });
    }
    analysis.stop();
    return seen;
  }
  bool logged(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    return log_.find(text) != std::string::npos;
  }

  // Stands first because path_ and report_ take their file names from it, and members are
  // initialised in the order they are declared.
  testing_support::TempDir dir_;
  std::string path_ = dir_.file("songlib.db");
  testing_support::FakeClock clock_;
  testing_support::FakeProcessRunner runner_;
  WatchReport report_{dir_.file("songlib.watch.json"), clock_, 42};
  std::mutex mutex_;
  std::condition_variable logged_;
  std::string log_;
};

// The program's lines become songlib status's figures and the log's lines.
TEST_F(WatchAnalysisTest, FollowsTheProgramsLines) {
  runner_.errorLines = {"done 1 of 4",
                        "failed: /music/x.mp3: cannot decode (Invalid data found)",
                        "done 2 of 4",
                        "done 3 of 4",
                        "done 4 of 4",
                        "summary: 4 pending, 3 analysed, 1 failed, 0 unreadable, 0 dropped, 2 workers"};
  WatchState halfWay;
  // The state is read before the clock moves on, so the third line (index 2) sees 2 x 30 s gone.
  // All six lines make the 180 s of the closing log line.
  runner_.afterLine = [&](std::size_t index) {
    if (index == 2) halfWay = report_.state();
    clock_.advance(30000);
  };
  ASSERT_TRUE(runRound("analysed 3 of 4"));
  ASSERT_EQ(1u, runner_.starts.size());
  EXPECT_EQ((std::vector<std::string>{"--db", path_, "analyse", "--jobs", "2", "--for-watch", "--priority=idle"}),
            runner_.starts[0].args);
  EXPECT_TRUE(runner_.starts[0].stoppable);
  // Two songs done in a minute (the third line came at 60 s): two left, a minute.
  EXPECT_EQ(2, halfWay.toAnalyse);
  EXPECT_DOUBLE_EQ(2.0, halfWay.songsPerMinute);
  EXPECT_EQ(60, halfWay.secondsLeft);
  const WatchState after = report_.state();
  EXPECT_EQ(0, after.toAnalyse);
  EXPECT_EQ(3, after.analysed);
  EXPECT_EQ(1, after.failed);
  EXPECT_TRUE(logged("analysis failed: /music/x.mp3: cannot decode (Invalid data found)\n"));
  EXPECT_TRUE(logged("analysed 3 of 4 songs in 180 s on 2 workers (1 failed, 0 not readable now)\n"));
  EXPECT_FALSE(logged("stopped"));
}

// A run that did not end with its summary is a failure that says why, in the
// program's words, and is tried again later.
TEST_F(WatchAnalysisTest, SaysWhyTheProgramFailed) {
  struct Case {
    bool installed;
    ProcessEnd end;
    int exitCode;
    std::vector<std::string> lines;
    std::string logged;
  };
  const Case cases[] = {
      {true, ProcessEnd::kExited, 1, {"done 1 of 9", "songlib: database is locked (error 5)"},
       "the analysis stopped: songlib failed (exit code 1): songlib: database is locked (error 5) (error 1013); "
       "it is tried again in a minute"},
      {true, ProcessEnd::kKilled, -1, {"done 1 of 9"}, "the analysis stopped: songlib "},
      {true, ProcessEnd::kExited, 0, {"done 1 of 1"}, "the analysis stopped: songlib ended without its summary"},
      {false, ProcessEnd::kExited, 0, {}, "the analysis stopped: cannot start songlib: "},
  };
  for (const Case& c : cases) {
    runner_.installed = c.installed ? std::vector<std::string>{"songlib"} : std::vector<std::string>{};
    runner_.end = c.end;
    runner_.exitCode = c.exitCode;
    runner_.errorLines = c.lines;
    EXPECT_TRUE(runRound(c.logged)) << c.logged << "\nlog:\n" << log_;
    EXPECT_EQ(0, report_.state().toAnalyse);
    EXPECT_EQ(0, report_.state().analysed);
    // Emptied for the next case: the second case's text is also the start of the first case's line
    // and would be found at once. No lock is needed, as runRound has ended the thread.
    log_.clear();
  }
}

}  // namespace
}  // namespace songlib
