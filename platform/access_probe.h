#pragma once

#include <ctime>
#include <memory>
#include <string>

#include "platform/result.h"

namespace platform {

/// Reads when files were last accessed, without opening or reading them (its own
/// look at a file must never count as an access). Where the system reports opens
/// and reads of the files in a watched directory, the probe gives the later of
/// the file's access time and the last such open it saw (stamped with the
/// wall-clock second in which the probe learnt of it, and seen by probes from
/// about a millisecond after the open on); elsewhere the access time alone. Used
/// by one thread (the monitoring thread).
class AccessProbe {
 public:
  virtual ~AccessProbe() = default;

  /// Starts noticing opens and reads of the files directly in dir. Files in dir
  /// are then named dir, one separator and the file name, exactly as probed.
  /// false when that cannot be had for dir; its files are then judged by their
  /// access times alone and a notice is left for takeNotice().
  virtual bool watchDirectory(const std::string& dir) = 0;
  /// Forgets every open and read noticed so far, so that accesses made before
  /// this call (the watcher's own included) never show later.
  virtual void discardEvents() = 0;
  /// Sets seconds (since 1970, UTC) to when the file path was last accessed.
  /// Fails, with the system's reason, when the file cannot be read by this
  /// process (missing, no permission, not a file); seconds is then unchanged.
  virtual Result lastAccessTime(const std::string& path, std::time_t* seconds) = 0;
  /// A one-line text saying that open and read notifications are not available
  /// and why; handed out once, empty afterwards and when there is nothing to say.
  virtual std::string takeNotice() = 0;
};

/// The machine's probe.
std::unique_ptr<AccessProbe> createAccessProbe();

}  // namespace platform
