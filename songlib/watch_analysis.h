#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "songlib/catalog.h"
#include "songlib/watch_report.h"

namespace platform {
class Clock;
}

namespace songlib {

/// The library watch's analysis: a thread of its own, with its own connection
/// to the catalog, that analyses the songs waiting for it on a few workers
/// whenever it is told there may be some, storing each result as it comes.
class WatchAnalysis {
 public:
  using Log = std::function<void(const std::string&)>;

  WatchAnalysis(std::string catalogPath, unsigned jobs, platform::Clock& clock, WatchReport& report, Log log);
  /// Stops and waits for the thread.
  ~WatchAnalysis();

  /// Starts the thread, which looks for songs to analyse at once.
  void start();
  /// Tells the thread that songs may wait for their analysis. Any thread.
  void poke();
  /// Starts no further song (those begun are finished and stored) and waits for
  /// the thread to end.
  void stop();

 private:
  void run();
  bool waitForWork();
  void analyseRound();
  void refreshStatistics(Catalog& catalog);

  std::string catalogPath_;
  unsigned jobs_;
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
