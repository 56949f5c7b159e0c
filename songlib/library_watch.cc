#include "songlib/library_watch.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <memory>
#include <vector>

#include "platform/clock.h"
#include "platform/folder_watch.h"
#include "platform/memory.h"
#include "songlib/catalog.h"
#include "songlib/scanner.h"
#include "songlib/watch_analysis.h"
#include "songlib/watch_report.h"

namespace songlib {
namespace {

// How often the roots of the catalog are read again, so that a root added while
// the watch runs is followed.
constexpr std::uint32_t kRootsLookMs = 60000;

// What a scan changed, in words; empty when it changed nothing.
std::string changesOf(const ScanSummary& summary) {
  std::string text;
  auto add = [&text](std::size_t count, const char* what) {
    if (count == 0) return;
    text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + what;
  };
  add(summary.added, "added");
  add(summary.updated, "updated");
  add(summary.moved, "moved (analysis kept)");
  add(summary.removed, "removed");
  return text;
}

// Ticks left until deadline, 0 when it has passed.
std::uint32_t leftUntil(std::uint32_t since, std::uint32_t span, std::uint32_t now) {
  const std::uint32_t passed = now - since;
  return passed >= span ? 0 : span - passed;
}

class LibraryWatch {
 public:
  LibraryWatch(const std::string& catalogPath, WatchServices& services, Catalog& catalog,
               const WatchSettings& settings, WatchReport& report, WatchAnalysis& analysis)
      : catalogPath_(catalogPath), services_(services), catalog_(catalog), settings_(settings), report_(report),
        analysis_(analysis) {}

  void run() {
    lookAtRoots(true);
    analysis_.start();
    scanAll("the scan at start");
    while (services_.stop.wait(0) != platform::WaitResult::kSignalled) {
      platform::FolderChanges changes;
      platform::Result waited = services_.folders.wait(nextWaitMs(), services_.stop, &changes);
      if (!waited) {
        services_.log("the folder watch failed: " + waited.reason + "; the roots are scanned every few minutes");
        services_.clock.sleep(1000);
      }
      const std::uint32_t now = services_.clock.ticks();
      for (const std::string& path : changes.paths) pending_[path] = now;
      reportQueue(false);
      if (changes.lost) {
        services_.log("changes were lost (more came at once than the system keeps): every root is scanned again");
        scanAll("the scan after lost changes");
      }
      scanQuietPlaces();
      lookAtPolledRoots();
      if (services_.clock.ticks() - rootsLooked_ >= kRootsLookMs) lookAtRoots(false);
    }
  }

 private:
  struct PolledRoot {
    Root root;
    std::uint32_t lastScan = 0;
  };

  // Follows the roots not yet followed; a new root (not at start) is scanned.
  void lookAtRoots(bool atStart) {
    rootsLooked_ = services_.clock.ticks();
    std::vector<Root> roots;
    Status status = catalog_.roots(&roots);
    if (!status.ok) return services_.log("the roots cannot be read: " + status.description);
    if (atStart) {
      services_.log("following " + std::to_string(roots.size()) + " roots of " + catalogPath_ + " (quiet time " +
                    std::to_string(settings_.quietMs / 1000) + " s, " + std::to_string(settings_.jobs) +
                    " analysis workers)");
    }
    for (const Root& root : roots) {
      if (!known_.insert(root.id).second) continue;
      follow(root);
      if (!atStart) {
        services_.log("a new root: " + root.localPath);
        scan({root.localPath}, "the scan of a new root");
      }
    }
  }

  void follow(const Root& root) {
    platform::Result followed = services_.folders.watchTree(root.localPath);
    if (followed) return;
    services_.log(root.localPath + ": its changes cannot be followed: " + followed.reason + "; it is scanned every " +
                  std::to_string(settings_.rescanMs / 60000) + " min instead (watch.rescan)");
    polled_.push_back({root, services_.clock.ticks()});
    report_.update([&](WatchState& state) {
      state.polled += (state.polled.empty() ? "" : "; ") + root.localPath + ": " + followed.reason;
    }, true);
  }

  std::uint32_t nextWaitMs() {
    const std::uint32_t now = services_.clock.ticks();
    std::uint32_t wait = leftUntil(rootsLooked_, kRootsLookMs, now);
    for (const auto& place : pending_) wait = std::min(wait, leftUntil(place.second, settings_.quietMs, now));
    for (const PolledRoot& root : polled_) wait = std::min(wait, leftUntil(root.lastScan, settings_.rescanMs, now));
    return wait;
  }

  // Scans the places that have been quiet for the quiet time, together, so
  // that a file moved from one to another keeps its song.
  void scanQuietPlaces() {
    const std::uint32_t now = services_.clock.ticks();
    std::vector<std::string> quiet;
    for (auto it = pending_.begin(); it != pending_.end();) {
      if (now - it->second < settings_.quietMs) {
        ++it;
        continue;
      }
      quiet.push_back(it->first);
      it = pending_.erase(it);
    }
    if (!quiet.empty()) scan(quiet, "");
  }

  void lookAtPolledRoots() {
    for (PolledRoot& root : polled_) {
      if (services_.clock.ticks() - root.lastScan < settings_.rescanMs) continue;
      scan({root.root.localPath}, "");
      root.lastScan = services_.clock.ticks();
    }
  }

  void scanAll(const std::string& what) {
    std::vector<Root> roots;
    Status status = catalog_.roots(&roots);
    std::vector<std::string> paths;
    for (const Root& root : roots) paths.push_back(root.localPath);
    if (!status.ok) return services_.log("the roots cannot be read: " + status.description);
    pending_.clear();
    scan(paths, what);
  }

  // Scans the places; what names a scan whose figures are logged even when it
  // changed nothing. Files still being written wait for another quiet time; a
  // scan that failed (the catalog busy beyond its time-out) is tried again then.
  void scan(const std::vector<std::string>& paths, const std::string& what) {
    if (paths.empty()) return;
    report_.setScanning(true);
    ScanOptions options;
    options.jobs = settings_.jobs;
    options.settleMs = settings_.quietMs;
    options.stopRequested = &stopping_;
    // A stop ends a long scan after the batch it writes.
    options.progress = [this](const ScanProgress&) {
      if (services_.stop.wait(0) == platform::WaitResult::kSignalled) stopping_ = true;
    };
    ScanSummary summary;
    Status status = scanPaths(catalog_, services_.reader, paths, options, &summary);
    const std::uint32_t now = services_.clock.ticks();
    for (const std::string& path : summary.unsettled) pending_[path] = now;
    if (!status.ok) {
      services_.log("a scan failed: " + status.description + " (error " + std::to_string(status.number) +
                    "); it is tried again in " + std::to_string(settings_.quietMs / 1000) + " s");
      for (const std::string& path : paths) pending_[path] = now;
    }
    for (const std::string& problem : summary.problems) services_.log("skipped: " + problem);
    const std::string changed = changesOf(summary);
    if (!what.empty()) {
      services_.log(what + ": " + std::to_string(summary.files) + " files, " +
                    (changed.empty() ? "nothing changed" : changed));
    } else if (!changed.empty()) {
      services_.log("scanned " + std::to_string(paths.size()) + " changed places: " + changed);
    }
    report_.setScanning(false);
    reportQueue(true);
    // A scan of a whole root holds all its songs at once; at rest the watch
    // keeps only what it follows.
    catalog_.database().exec("PRAGMA shrink_memory");
    platform::returnFreeMemory();
    if (summary.added + summary.updated > 0) analysis_.poke();
  }

  void reportQueue(bool urgent) {
    report_.update([this](WatchState& state) { state.queued = static_cast<std::int64_t>(pending_.size()); }, urgent);
  }

  const std::string& catalogPath_;
  WatchServices& services_;
  Catalog& catalog_;
  const WatchSettings& settings_;
  WatchReport& report_;
  WatchAnalysis& analysis_;
  std::map<std::string, std::uint32_t> pending_;  // changed place: tick of its last change
  std::vector<PolledRoot> polled_;
  std::set<std::int64_t> known_;  // ids of the roots followed or polled
  std::uint32_t rootsLooked_ = 0;
  std::atomic<bool> stopping_{false};
};

}  // namespace

Status watchLibrary(const std::string& catalogPath, WatchServices& services) {
  std::unique_ptr<Catalog> catalog;
  Status status = Catalog::open(catalogPath, false, &catalog);
  WatchSettings settings;
  if (status.ok) status = readWatchSettings(*catalog, &settings);
  if (!status.ok) return status;
  WatchReport report(watchStatePath(catalogPath), services.clock, services.processId);
  report.update([](WatchState& state) { state.phase = "waiting"; }, true);
  {
    AnalysisProgram program{services.processes, services.analysisProgram, services.idlePriority};
    WatchAnalysis analysis(catalogPath, settings.jobs, program, services.clock, report, services.log);
    LibraryWatch(catalogPath, services, *catalog, settings, report, analysis).run();
    analysis.stop();
  }
  report.update([](WatchState& state) { state.phase = "stopped"; }, true);
  services.log("stopped");
  return Status::success();
}

}  // namespace songlib
