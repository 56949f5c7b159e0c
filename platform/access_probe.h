#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/stop_event.h"

namespace platform {

/// Reads when files were last accessed, without reading them (its own look at a
/// file must never count as an access): on POSIX it does not open them either;
/// on Windows it opens each one for reading, shared, and reads only its times.
/// Where the system reports opens and reads of the files in a watched directory,
/// the probe gives the later of the file's access time and the last such open it
/// saw (stamped with the wall-clock second in which the probe learnt of it, and
/// seen by probes from about a millisecond after the open on); elsewhere the
/// access time alone.
///
/// A probe that is told of accesses also names the files that may have a new
/// time (takeAccessedFiles) and ends a wait early when one is opened
/// (waitForAccess), so that the watcher looks only at those files. A probe that
/// only polls keeps the two defaults: every file, every time; a plain wait.
/// Used by one thread (the monitoring thread).
class AccessProbe {
 public:
  virtual ~AccessProbe() = default;

  /// Starts noticing opens and reads of the files directly in dir. Files in dir
  /// are then named dir, one separator and the file name, exactly as probed.
  /// false when that cannot be had for dir; its files are then judged by their
  /// access times alone, takeAccessedFiles() answers false from then on, and a
  /// notice is left for takeNotice().
  virtual bool watchDirectory(const std::string& dir) = 0;
  /// Forgets every open and read noticed so far, so that accesses made before
  /// this call (the watcher's own included) never show later, and empties what
  /// takeAccessedFiles() would hand out.
  virtual void discardEvents() = 0;
  /// Sets seconds (since 1970, UTC) to when the file path was last accessed.
  /// Fails, with the system's reason, when the file cannot be read by this
  /// process (missing, no permission, not a file); seconds is then unchanged.
  virtual Result lastAccessTime(const std::string& path, std::time_t* seconds) = 0;
  /// A one-line text saying that access notifications are not (or no longer)
  /// available and why; each is handed out once, empty when there is nothing new
  /// to say.
  virtual std::string takeNotice() = 0;

  /// Fills paths with the files (named as in watchDirectory) whose result of
  /// lastAccessTime may have changed since the last call or discardEvents():
  /// those the system reported opened, read, given a time directly, made,
  /// removed or moved, each once, in no set order. Files in no watched
  /// directory are never named. true when that list is complete; false when
  /// every file must be probed instead (paths is then empty): the probe is not
  /// told of accesses, a directory is not watched (or no longer: removed or
  /// moved), or the system dropped reports since the last call. The default is
  /// that of a probe that polls: always false.
  virtual bool takeAccessedFiles(std::vector<std::string>* paths) {
    paths->clear();
    return false;
  }
  /// Waits like stop.wait(timeoutMs), but a probe that is told of accesses ends
  /// the wait early, reporting kTimedOut, once a file is opened, given a time,
  /// made, removed or moved in a watched directory, or reports were dropped
  /// (mere reads wait for the time-out). kSignalled when stop is set, kFailed
  /// when the wait failed. The default waits on stop alone.
  virtual WaitResult waitForAccess(StopEvent& stop, std::uint32_t timeoutMs) { return stop.wait(timeoutMs); }
};

/// The machine's probe.
std::unique_ptr<AccessProbe> createAccessProbe();

}  // namespace platform
