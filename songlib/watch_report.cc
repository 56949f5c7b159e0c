/*
 * Keeps the watch's state under a mutex and writes it to path_ as it changes. Each change is a
 * function run under the lock, so it must not call back into the report. The phase is settled
 * after the change and before the write.
 */
#include "songlib/watch_report.h"

#include "platform/clock.h"

namespace songlib {

WatchReport::WatchReport(std::string path, platform::Clock& clock, std::int64_t processId)
    : path_(std::move(path)), clock_(clock) {
  state_.phase = "starting";
  state_.processId = processId;
  state_.started = static_cast<std::int64_t>(clock_.now());
}

void WatchReport::update(const std::function<void(WatchState&)>& change, bool urgent) {
  std::lock_guard<std::mutex> lock(mutex_);
  change(state_);
  if (state_.phase != "starting" && state_.phase != "stopped") {
    state_.phase = scanning_ ? "scanning" : state_.toAnalyse > 0 ? "analysing" : "waiting";
  }
  const std::uint32_t now = clock_.ticks();
  // The difference is unsigned, so it holds when the ticks wrap: 1704 - 4294967000 gives 2000.
  if (urgent || !written_ || now - lastWrite_ >= kStateWriteMs) {
    lastWrite_ = now;
    written_ = true;
    write();
  }
}

void WatchReport::setScanning(bool running) {
  {
    // Let go before update takes it again, as the mutex is not recursive.
    std::lock_guard<std::mutex> lock(mutex_);
    scanning_ = running;
  }
  update([](WatchState&) {}, true);
}

WatchState WatchReport::state() {
  std::lock_guard<std::mutex> lock(mutex_);
  return state_;
}

// Under the lock. A state that cannot be written costs only songlib status its
// news; the watch goes on.
void WatchReport::write() {
  state_.updated = static_cast<std::int64_t>(clock_.now());
  writeWatchState(path_, state_);
}

}  // namespace songlib
