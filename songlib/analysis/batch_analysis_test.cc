/*
 * Runs batches over a few synthesised songs and one broken file, and checks what the callback
 * receives: the same results for one worker and for four, nothing new after a stop request, and no
 * call for an empty list. Results are collected by index, because several workers may finish in
 * any order.
 */
#include "songlib/analysis/batch_analysis.h"

#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "testing/test_audio.h"

namespace songlib::analysis {
namespace {

using testing_support::test_audio::synthesise;

// At 11 s the songs are just long enough to be analysed, which keeps the test quick. The broken
// file comes last, so tests find it at paths.size() - 1.
std::vector<std::string> makeSongs(const testing_support::TempDir& dir) {
  const char* const effects[] = {
      "synth 11 sine 220 sine 330 remix - vol 0.4",
      "synth 11 pinknoise vol 0.3 tremolo 6 80",
      "synth 11 square 440 vol 0.2",
      "synth 11 whitenoise highpass 3000 vol 0.5",
      "synth 11 sawtooth 110 vol 0.3 tremolo 2 50",
  };
  std::vector<std::string> paths;
  for (const char* e : effects) {
    paths.push_back(synthesise(dir, "song" + std::to_string(paths.size()) + ".flac", e));
  }
  paths.push_back(dir.write("broken.mp3", std::string(5000, '\x55')));
  return paths;
}

// The map needs no lock of its own, since the batch makes its calls one at a time. emplace returns
// false for an index already present, which exposes a file reported twice.
std::map<std::size_t, AnalysisResult> runWith(const std::vector<std::string>& paths, unsigned workers,
                                              std::size_t* calls) {
  std::map<std::size_t, AnalysisResult> results;
  BatchOptions options;
  options.workers = workers;
  *calls = analyseFiles(paths, options, [&](std::size_t index, const std::string& path,
                                            const AnalysisResult& result) {
    EXPECT_EQ(path, paths[index]);
    EXPECT_TRUE(results.emplace(index, result).second) << "reported twice: " << index;
  });
  return results;
}

TEST(BatchAnalysisTest, SameResultsWithOneAndFourWorkers) {
  testing_support::TempDir dir;
  const std::vector<std::string> paths = makeSongs(dir);
  std::size_t oneCalls = 0, fourCalls = 0;
  const auto one = runWith(paths, 1, &oneCalls);
  const auto four = runWith(paths, 4, &fourCalls);
  ASSERT_EQ(oneCalls, paths.size());
  ASSERT_EQ(fourCalls, paths.size());
  ASSERT_EQ(one.size(), paths.size());
  ASSERT_EQ(four.size(), paths.size());
  // Features and durations are compared exactly: a difference would mean that workers share state
  // or that a result depends on timing.
  for (std::size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(one.at(i).status, four.at(i).status) << paths[i];
    EXPECT_EQ(one.at(i).features, four.at(i).features) << paths[i];
    EXPECT_EQ(one.at(i).durationSeconds, four.at(i).durationSeconds) << paths[i];
  }
  EXPECT_EQ(one.at(0).status, AnalysisStatus::ok) << one.at(0).error;
  EXPECT_EQ(one.at(paths.size() - 1).status, AnalysisStatus::cannotDecode);
}

TEST(BatchAnalysisTest, StopRequestStartsNoFurtherFile) {
  testing_support::TempDir dir;
  const std::vector<std::string> paths = makeSongs(dir);
  std::atomic<bool> stop{false};
  BatchOptions options;
  options.workers = 1;
  options.stopRequested = &stop;
  std::vector<std::size_t> seen;
  const std::size_t reported = analyseFiles(paths, options, [&](std::size_t index, const std::string&,
                                                                const AnalysisResult&) {
    seen.push_back(index);
    // With a single worker the callback runs on the calling thread between two files, so the flag
    // is seen before the third and the count is exactly 2. With more workers, files already
    // started would be reported too.
    if (seen.size() == 2) stop = true;
  });
  EXPECT_EQ(reported, 2u);
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1}));
}

TEST(BatchAnalysisTest, EmptyListReportsNothing) {
  std::size_t calls = 0;
  EXPECT_EQ(analyseFiles({}, BatchOptions{}, [&](std::size_t, const std::string&,
                                                 const AnalysisResult&) { ++calls; }),
            0u);
  EXPECT_EQ(calls, 0u);
  // The core count differs between machines, so only the lower limit can be tested.
  EXPECT_GE(effectiveWorkerCount(0), 1u);
  EXPECT_EQ(effectiveWorkerCount(3), 3u);
}

}  // namespace
}  // namespace songlib::analysis
