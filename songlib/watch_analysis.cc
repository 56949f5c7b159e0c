#include "songlib/watch_analysis.h"

#include <chrono>
#include <memory>

#include "core/event_log.h"
#include "platform/clock.h"
#include "platform/memory.h"
#include "platform/process.h"
#include "platform/utf8_program.h"
#include "songlib/analysis_lines.h"
#include "songlib/catalog.h"
#include "songlib/errors.h"
#include "songlib/library_analysis.h"

namespace songlib {
namespace {

// After a failure of the catalog (busy beyond its time-out, a full disk), the
// next round waits this long unless it is told of new songs.
constexpr auto kRetryAfter = std::chrono::seconds(60);
// The analysis program's own words kept for the log (its errors), in bytes.
constexpr std::size_t kMostSaid = 2000;

// Why the analysis program did not finish, in words, with what it said.
std::string programProblem(const std::string& program, const platform::ProcessResult& run, const std::string& said) {
  std::string why;
  if (!run.started()) {
    why = "cannot start " + program + ": " + run.reason + "; it belongs where songlib watch was started from";
  } else if (run.end == platform::ProcessEnd::kExited && run.exitCode == 0) {
    why = program + " ended without its summary";
  } else if (run.end == platform::ProcessEnd::kExited) {
    why = program + " failed (exit code " + std::to_string(run.exitCode) + ")";
  } else {
    why = program + " " + run.reason;
  }
  return said.empty() ? why : why + ": " + said;
}

}  // namespace

WatchAnalysis::WatchAnalysis(std::string catalogPath, unsigned jobs, AnalysisProgram program, platform::Clock& clock,
                             WatchReport& report, Log log)
    : catalogPath_(std::move(catalogPath)),
      jobs_(jobs),
      program_(std::move(program)),
      clock_(clock),
      report_(report),
      log_(std::move(log)) {}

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
  if (status.ok) status = runProgram(start, &summary);
  analysedSince_ += summary.analysed;
  if (status.ok && !stopping_) refreshStatistics(*catalog);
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

Status WatchAnalysis::runProgram(std::uint32_t start, LibraryAnalysisSummary* summary) {
  // The program and its arguments go to the system in its narrow encoding (the
  // ANSI code page on Windows), which may lack a character of the catalog's path.
  bool exact = true, exactProgram = true;
  platform::ProcessRequest request;
  request.program = platform::nativeTextFromUtf8(program_.path, &exactProgram);
  request.args = {"--db", platform::nativeTextFromUtf8(catalogPath_, &exact), "analyse", "--jobs",
                  std::to_string(jobs_), "--for-watch"};
  if (program_.idlePriority) request.args.push_back("--priority=idle");
  if (!exact || !exactProgram) {
    return Status::failure(kErrorAnalysisProgram,
                           "the path of " + (exact ? program_.path : catalogPath_) +
                               " has characters this PC's code page lacks, so the analysis program cannot be "
                               "given it; keep the programs and the catalog in folders named in the code page");
  }
  request.stopRequested = [this] { return stopping_.load(); };
  bool summed = false;
  std::string said;  // the program's own words, an error
  request.onErrorLine = [&](const std::string& line) {
    const AnalysisLine read = readAnalysisLine(line);
    if (read.kind == AnalysisLine::Kind::kProgress) reportProgress(read.progress, start);
    if (read.kind == AnalysisLine::Kind::kFailure) log_("analysis failed: " + read.failure);
    if (read.kind == AnalysisLine::Kind::kSummary) *summary = read.summary;
    summed = summed || read.kind == AnalysisLine::Kind::kSummary;
    if (read.kind == AnalysisLine::Kind::kOther && !line.empty() && said.size() < kMostSaid) {
      said += (said.empty() ? "" : "; ") + core::printableText(line);
    }
  };
  const platform::ProcessResult run = program_.runner.runAndWait(request);
  const bool finished = run.end == platform::ProcessEnd::kExited && run.exitCode == 0 && summed;
  if (finished || run.end == platform::ProcessEnd::kStopped) return Status::success();
  return Status::failure(kErrorAnalysisProgram, programProblem(program_.path, run, said));
}

void WatchAnalysis::reportProgress(const AnalysisProgress& at, std::uint32_t start) {
  const double minutes = (clock_.ticks() - start) / 60000.0;
  const double rate = minutes > 0 ? at.done / minutes : 0;
  report_.update([&](WatchState& state) {
    state.toAnalyse = static_cast<std::int64_t>(at.total - at.done);
    state.songsPerMinute = rate;
    state.secondsLeft = rate > 0 ? static_cast<std::int64_t>(state.toAnalyse * 60 / rate) : 0;
  }, at.done == at.total);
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
