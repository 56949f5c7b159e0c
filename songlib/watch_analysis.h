#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "songlib/catalog.h"
#include "songlib/library_analysis.h"
#include "songlib/watch_report.h"

namespace platform {
class Clock;
class ProcessRunner;
}  // namespace platform

namespace songlib {

/// The program that analyses for the watch: songlib itself, run as "songlib
/// --db CATALOG analyse --jobs N --for-watch [--priority=idle]". In a process of
/// its own the decoders' libraries and buffers are gone when it ends, so that
/// the watch at rest holds only what it follows.
struct AnalysisProgram {
  platform::ProcessRunner& runner;
  std::string path;           ///< the songlib program
  bool idlePriority = false;  ///< run it with --priority=idle
};

/// The library watch's analysis: a thread of its own, with its own connection
/// to the catalog, that has the analysis program analyse the songs waiting for
/// it on a few workers whenever it is told there may be some (each result is
/// stored as it comes), follows its lines for songlib status and the log, and
/// keeps the library statistics up to date.
class WatchAnalysis {
 public:
  using Log = std::function<void(const std::string&)>;

  WatchAnalysis(std::string catalogPath, unsigned jobs, AnalysisProgram program, platform::Clock& clock,
                WatchReport& report, Log log);
  /// Stops and waits for the thread.
  ~WatchAnalysis();

  /// Starts the thread, which looks for songs to analyse at once.
  void start();
  /// Tells the thread that songs may wait for their analysis. Any thread.
  void poke();
  /// Ends the analysis program (what it stored stays; the songs in hand are
  /// analysed again by the next round) and waits for the thread to end.
  void stop();

 private:
  void run();
  bool waitForWork();
  void analyseRound();
  /// Runs the analysis program once; summary is given its figures.
  Status runProgram(std::uint32_t start, LibraryAnalysisSummary* summary);
  void reportProgress(const AnalysisProgress& at, std::uint32_t start);
  void refreshStatistics(Catalog& catalog);

  std::string catalogPath_;
  unsigned jobs_;
  AnalysisProgram program_;
  platform::Clock& clock_;
  WatchReport& report_;
  Log log_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool poked_ = false;
  std::size_t statisticsSongs_ = 0;  // analysed songs when the statistics were last computed
  std::size_t analysedSince_ = 0;    // songs analysed since
  std::atomic<bool> stopping_{false};
  std::unique_ptr<Catalog> catalog_;  // the thread's connection
  std::thread thread_;
};

}  // namespace songlib
