#pragma once

#include <cstdint>
#include <string>

#include "songlib/status.h"

namespace songlib {


/// What the library watch is doing, as it writes it beside the catalog for
/// songlib status to read.
struct WatchState {
  std::string phase;  ///< "starting", "scanning", "analysing", "waiting" or "stopped"
  std::int64_t processId = 0;
  std::int64_t started = 0;  ///< seconds since 1970 (UTC)
  std::int64_t updated = 0;  ///< when this was written, likewise
  std::int64_t queued = 0;   ///< changed files and folders waiting for their quiet time
  std::int64_t toAnalyse = 0;  ///< songs of the current analysis round not yet done
  std::int64_t analysed = 0;   ///< songs analysed since the watch started
  std::int64_t failed = 0;     ///< songs whose analysis failed since then
  double songsPerMinute = 0;   ///< the rate of the current round; 0 when none runs
  std::int64_t secondsLeft = 0;  ///< of the current round at that rate
  std::string polled;  ///< roots looked at every few minutes instead of followed, with why
};

/// The file of the watch's state for the catalog at catalogPath.
std::string watchStatePath(const std::string& catalogPath);
/// The instance-lock name of the watch of the catalog at catalogPath, in its folder.
std::string watchLockName(const std::string& catalogPath);

/// The state as JSON text, one object.
std::string watchStateJson(const WatchState& state);
/// Reads the state from JSON text; false when it is none.
bool parseWatchState(const std::string& text, WatchState* state);

/// Writes the state to path whole (a reader never sees half of it).
Status writeWatchState(const std::string& path, const WatchState& state);
/// Reads the state at path; false when there is none to read.
bool readWatchState(const std::string& path, WatchState* state);

}  // namespace songlib
