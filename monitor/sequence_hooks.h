#pragma once

#include <string>

namespace monitor {

/// How the generation sequence takes part in the monitoring loop. Called on the
/// monitoring thread only.
class SequenceHooks {
 public:
  virtual ~SequenceHooks() = default;
  /// Second half of logAccess: the trigger test for a changed file (full path).
  virtual void afterAccess(const std::string& path) = 0;
  /// The per-pass tick of the running generation sequence.
  virtual void handlePlaylistUI() = 0;
  /// true while a generation sequence runs: the settings are not read again
  /// meanwhile.
  virtual bool sequenceActive() { return false; }
  /// Once the monitoring loop has ended, before the thread does: what the
  /// sequence still has under way ends first.
  virtual void afterMonitoring() {}
};

}  // namespace monitor
