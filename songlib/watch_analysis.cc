#include "songlib/watch_analysis.h"

#include <chrono>
#include <memory>

#include "platform/clock.h"
#include "platform/memory.h"
#include "songlib/catalog.h"
#include "songlib/library_analysis.h"

namespace songlib {
namespace {

// After a failure of the catalog (busy beyond its time-out, a full disk), the
// next round waits this long unless it is told of new songs.
constexpr auto kRetryAfter = std::chrono::seconds(60);

std::string analysisProblem(const AnalysisFailure& failure) {
  return "analysis failed: " + failure.path + ": " + analysis::analysisStatusName(failure.status) +
         (failure.error.empty() ? "" : " (" + failure.error + ")");
}

}  // namespace

WatchAnalysis::WatchAnalysis(std::string catalogPath, unsigned jobs, platform::Clock& clock, WatchReport& report,
                             Log log)
    : catalogPath_(std::move(catalogPath)), jobs_(jobs), clock_(clock), report_(report), log_(std::move(log)) {}

WatchAnalysis::~WatchAnalysis() { stop(); }

void WatchAnalysis::start() {
  poked_ = true;
  thread_ = std::thread([this] { run(); });
}

void WatchAnalysis::poke() {
  std::lock_guard<std::mutex> lock(mutex_);
  poked_ = true;
  wake_.notify_one();
}

void WatchAnalysis::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    wake_.notify_one();
  }
  if (thread_.joinable()) thread_.join();
}

void WatchAnalysis::run() {
  while (waitForWork()) analyseRound();
}

// false once the watch stops.
bool WatchAnalysis::waitForWork() {
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait(lock, [this] { return poked_ || stopping_; });
  poked_ = false;
  return !stopping_;
}

void WatchAnalysis::analyseRound() {
  // The watch checked the catalog when it opened it; this connection only adds results.
  Status status;
  if (!catalog_) status = Catalog::open(catalogPath_, false, &catalog_, CatalogCheck::kNone);
  Catalog* catalog = catalog_.get();
  LibraryAnalysisSummary summary;
  const std::uint32_t start = clock_.ticks();
  if (status.ok) {
    LibraryAnalysisOptions options;
    options.jobs = jobs_;
    options.stopRequested = &stopping_;
    options.keepStatistics = true;
    options.onProgress = [this, start](const AnalysisProgress& at) {
      const double minutes = (clock_.ticks() - start) / 60000.0;
      const double rate = minutes > 0 ? at.done / minutes : 0;
      report_.update([&](WatchState& state) {
        state.toAnalyse = static_cast<std::int64_t>(at.total - at.done);
        state.songsPerMinute = rate;
        state.secondsLeft = rate > 0 ? static_cast<std::int64_t>(state.toAnalyse * 60 / rate) : 0;
      }, at.done == at.total);
    };
    options.onFailure = [this](const AnalysisFailure& failure) { log_(analysisProblem(failure)); };
    status = analyseLibrary(*catalog, options, &summary);
    analysedSince_ += summary.analysed;
    if (status.ok) refreshStatistics(*catalog);
  }
  report_.update([&](WatchState& state) {
    state.toAnalyse = 0;
    state.songsPerMinute = 0;
    state.secondsLeft = 0;
    state.analysed += static_cast<std::int64_t>(summary.analysed);
    state.failed += static_cast<std::int64_t>(summary.failed);
  }, true);
  // A connection that failed is opened again for the next round; one at rest
  // gives back its cache.
  if (!status.ok) catalog_.reset();
  if (catalog_) catalog_->database().exec("PRAGMA shrink_memory");
  platform::returnFreeMemory();
  if (summary.pending > 0) {
    log_("analysed " + std::to_string(summary.analysed) + " of " + std::to_string(summary.pending) + " songs in " +
         std::to_string((clock_.ticks() - start) / 1000) + " s on " + std::to_string(summary.workers) + " workers (" +
         std::to_string(summary.failed) + " failed, " + std::to_string(summary.unreadable) + " not readable now)");
  }
  if (status.ok) return;
  log_("the analysis stopped: " + status.description + " (error " + std::to_string(status.number) +
       "); it is tried again in a minute");
  std::unique_lock<std::mutex> lock(mutex_);
  wake_.wait_for(lock, kRetryAfter, [this] { return poked_ || stopping_.load(); });
  poked_ = true;
}

// The mixer weighs each feature by the spread of the library's songs, which a
// few new songs hardly move: computed again (which reads every song's features)
// only once the songs analysed since are a twentieth of those it was computed on.
void WatchAnalysis::refreshStatistics(Catalog& catalog) {
  if (analysedSince_ == 0 || analysedSince_ * 20 < statisticsSongs_) return;
  std::size_t songs = 0;
  Status status = refreshLibraryStatistics(catalog, &songs);
  if (!status.ok) return log_("the library statistics are not computed again now: " + status.description);
  statisticsSongs_ = songs;
  analysedSince_ = 0;
}

}  // namespace songlib
