/*
 * Spreads a list of files over several threads. Workers draw the next index from a shared counter,
 * analyse that file without a lock and report it under one. The shared record only refers to the
 * caller's arguments, which holds because all threads are joined before the batch returns.
 */
#include "songlib/analysis/batch_analysis.h"

#include <algorithm>
#include <mutex>
#include <system_error>
#include <thread>

namespace songlib::analysis {
namespace {

struct SharedWork {
  SharedWork(const std::vector<std::string>& p, const BatchOptions& o, const AnalysisCallback& c)
      : paths(p), options(o), onResult(c) {}

  const std::vector<std::string>& paths;
  const BatchOptions& options;
  const AnalysisCallback& onResult;
  std::atomic<std::size_t> next{0};
  std::mutex reportLock;
  std::size_t reported = 0;
};

bool stopping(const SharedWork& work) {
  // Relaxed order is enough: the flag carries no other data.
  return work.options.stopRequested != nullptr &&
         work.options.stopRequested->load(std::memory_order_relaxed);
}

void runWorker(SharedWork& work) {
  for (;;) {
    if (stopping(work)) return;
    // Each index is handed out once; past the end the counter still grows, harmlessly, and the
    // worker leaves.
    const std::size_t index = work.next.fetch_add(1);
    if (index >= work.paths.size()) return;
    const AnalysisResult result = analyseFile(work.paths[index], work.options.analysis);
    std::lock_guard<std::mutex> lock(work.reportLock);
    work.onResult(index, work.paths[index], result);
    ++work.reported;
  }
}

}  // namespace

unsigned effectiveWorkerCount(unsigned workers) {
  if (workers > 0) return workers;
  // hardware_concurrency may return 0 when the count is unknown.
  return std::max(1u, std::thread::hardware_concurrency());
}

std::size_t analyseFiles(const std::vector<std::string>& paths, const BatchOptions& options,
                         const AnalysisCallback& onResult) {
  SharedWork work(paths, options, onResult);
  // Three files with eight workers use three; an empty list still counts as one, the calling
  // thread.
  const std::size_t count =
      std::min<std::size_t>(effectiveWorkerCount(options.workers), std::max<std::size_t>(paths.size(), 1));
  std::vector<std::thread> workers;
  for (std::size_t i = 1; i < count; ++i) {
    // Without room for another thread the batch goes on with the workers it has.
    try {
      workers.emplace_back(runWorker, std::ref(work));
    } catch (const std::system_error&) {
      break;
    }
  }
  runWorker(work);  // the calling thread is the first worker
  for (std::thread& worker : workers) worker.join();
  return work.reported;
}

}  // namespace songlib::analysis
