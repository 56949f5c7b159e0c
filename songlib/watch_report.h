#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "songlib/watch_state.h"

namespace platform {
class Clock;
}

namespace songlib {

/// The library watch's state, shared by its threads and written beside the
/// catalog (watchStatePath) when it changes: at once for what a user waits to
/// see, at most every kStateWriteMs for progress. Any thread.
class WatchReport {
 public:
  static constexpr std::uint32_t kStateWriteMs = 2000;

  WatchReport(std::string path, platform::Clock& clock, std::int64_t processId);
  /// Applies change to the state; writes it when urgent or when the last write
  /// is kStateWriteMs old. The phase follows from the state: "scanning" while a
  /// scan runs, else "analysing" while songs wait for their analysis, else
  /// "waiting" (or the phase given by the change, "starting" or "stopped").
  void update(const std::function<void(WatchState&)>& change, bool urgent);
  /// Whether a scan runs; part of the phase. Written at once.
  void setScanning(bool running);
  /// The state as it is now.
  WatchState state();

 private:
  void write();

  std::string path_;
  platform::Clock& clock_;
  std::mutex mutex_;
  WatchState state_;
  bool scanning_ = false;
  std::uint32_t lastWrite_ = 0;
  bool written_ = false;
};

}  // namespace songlib
