#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "songlib/analysis/analyser.h"

namespace songlib::analysis {

/// Called once per analysed file with its position in the list. Calls never overlap
/// (they are made one at a time, under a lock), but come from the worker threads and
/// in completion order, not list order. Must not throw.
using AnalysisCallback =
    std::function<void(std::size_t index, const std::string& path, const AnalysisResult& result)>;

struct BatchOptions {
  /// Worker threads; 0 means one per core.
  unsigned workers = 0;
  AnalysisOptions analysis;
  /// When set and it becomes true, workers start no further file; files already
  /// started finish and are reported. Null: run to the end.
  const std::atomic<bool>* stopRequested = nullptr;
};

/// Analyses the files on worker threads, handing each result to onResult as soon as
/// it is ready, so a caller can store results as they come and, after an interruption,
/// resume with the files it has no result for. Each result depends only on its file,
/// not on the number of workers. Returns the number of files reported once all
/// workers have finished.
std::size_t analyseFiles(const std::vector<std::string>& paths, const BatchOptions& options,
                         const AnalysisCallback& onResult);

/// The worker count used for options.workers: itself, or the core count for 0.
unsigned effectiveWorkerCount(unsigned workers);

}  // namespace songlib::analysis
