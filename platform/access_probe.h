#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/stop_event.h"

namespace platform {

/// What the probe reads of a file.
struct ProbedFile {
  /// Seconds since 1970 (UTC) of the last access (see AccessProbe).
  std::time_t accessSeconds = 0;
  /// A value that changes whenever the file is written, its attributes or times
  /// are set, or another file takes its name (made, moved or copied there), and
  /// that a read leaves as it is: a new access time with the same mark is a read.
  std::uint64_t changeMark = 0;
};

/// Reads when files were last accessed, without reading them (its own look at a
/// file must never count as an access): on POSIX it does not open them either;
/// on Windows it lists each folder once a pass and opens a file for reading,
/// shared, to read only its times, when the listing shows the file changed.
/// Where the system reports opens and reads of the files in a watched directory,
/// the probe gives the later of the file's access time and the last open for
/// reading it saw (one that read or was closed without writing; stamped with the
/// wall-clock second in which the probe learnt of the open, and seen by probes
/// from about a millisecond after the read or close on); elsewhere the access
/// time alone. An open for writing is no access.
///
/// A probe that is told of accesses also names the files that may have a new
/// time (takeAccessedFiles) and ends a wait early when one is opened for
/// reading (waitForAccess), so that the watcher looks only at those files. A
/// probe that only polls keeps the two defaults: every file, every time; a plain
/// wait. A probe told of changes but not of reads (Windows) names the files the
/// system reported changed and, at every call, those watched closely
/// (pollsClosely); a read of another file is then seen at the next pass over
/// every file.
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
  /// Names a file whose every read matters at once (a trigger): a probe that
  /// answers from a look at the directory also asks the file itself for its
  /// times at each of its probes, since a directory may show an access time
  /// late. The default does nothing.
  virtual void watchClosely(const std::string& path) { (void)path; }
  /// A pass over the watched files begins. everyFile: the pass probes every
  /// file, and a probe may then answer probeFile for the files of a directory
  /// from one look at the directory made during the pass (at its first file),
  /// rather than from each file; otherwise it probes a few files only (those
  /// named by takeAccessedFiles), and each is looked at itself. Before the
  /// first call every probe looks at the file itself. The default does nothing.
  virtual void beginPass(bool everyFile) { (void)everyFile; }
  /// Fills file with when the file path was last accessed (seconds since 1970,
  /// UTC) and its change mark. Fails, with the system's reason, when the file
  /// cannot be read by this process (missing, no permission, not a file); file
  /// is then unchanged.
  virtual Result probeFile(const std::string& path, ProbedFile* file) = 0;
  /// The access time alone of probeFile.
  Result lastAccessTime(const std::string& path, std::time_t* seconds) {
    ProbedFile file;
    Result probed = probeFile(path, &file);
    if (probed) *seconds = file.accessSeconds;
    return probed;
  }
  /// Makes the next read of the file path move its access time, which the
  /// system's rule for updating access times would otherwise leave as it is
  /// (Linux's relatime: while it is newer than the last write; NTFS: within the
  /// hour): sets it back to accessTimeToRearm of the file's times, leaving the
  /// other times alone (the change mark moves). Nothing is done for a file whose
  /// opens the probe is told of. Fails with the system's reason where the
  /// time may not be set.
  virtual Result rearmAccessTime(const std::string& path) = 0;
  /// A one-line text saying that access notifications are not (or no longer)
  /// available and why; each is handed out once, empty when there is nothing new
  /// to say.
  virtual std::string takeNotice() = 0;

  /// Fills paths with the files (named as in watchDirectory) whose result of
  /// probeFile may have changed since the last call or discardEvents(): those
  /// the system reported opened for reading, read, written, given a time or
  /// attributes directly, made, removed or moved, each once, in no set order. Files in no watched
  /// directory are never named. true when that list is complete; false when
  /// every file must be probed instead (paths is then empty): the probe is not
  /// told of accesses, a directory is not watched (or no longer: removed or
  /// moved), or the system dropped reports since the last call. The default is
  /// that of a probe that polls: always false.
  virtual bool takeAccessedFiles(std::vector<std::string>* paths) {
    paths->clear();
    return false;
  }
  /// true when the system does not report the reads of the files named by
  /// watchClosely: takeAccessedFiles then names those files at every call, so
  /// that they are looked at every poll interval, at rest too. The default:
  /// false (reads are reported, or every file is probed anyway).
  virtual bool pollsClosely() const { return false; }
  /// Waits like stop.wait(timeoutMs), but a probe that is told of accesses ends
  /// the wait early, reporting kTimedOut, once a file is opened for reading (at
  /// its first read or its close), closed after writing, given a time or
  /// attributes, made, removed or moved in a watched directory, or reports were
  /// dropped (later reads through an open file wait for the time-out). A probe
  /// that is not told of reads (pollsClosely) ends it once the times of a file
  /// watched closely change instead, which it looks at every few milliseconds.
  /// kSignalled when stop is set, kFailed when the wait failed. The default
  /// waits on stop alone.
  virtual WaitResult waitForAccess(StopEvent& stop, std::uint32_t timeoutMs) { return stop.wait(timeoutMs); }
};

/// The access time that rearmAccessTime sets: a second before the last write
/// and over an hour before the access time seen, so that both rules move it at
/// the next read.
inline std::time_t accessTimeToRearm(std::time_t lastWrite, std::time_t lastAccess) {
  constexpr std::time_t kMoreThanAnHour = 2 * 3600;
  std::time_t beforeWrite = lastWrite - 1;
  std::time_t beforeHour = lastAccess - kMoreThanAnHour;
  return beforeWrite < beforeHour ? beforeWrite : beforeHour;
}

/// The machine's probe.
std::unique_ptr<AccessProbe> createAccessProbe();

}  // namespace platform
