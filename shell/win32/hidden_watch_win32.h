#pragma once

#include <windows.h>  // HANDLE, DWORD

#include <string>

namespace shell {

/// What the launcher runs: songlib watch on one catalog, its lines (and its own
/// errors) appended to one log file.
struct HiddenWatchPaths {
  std::wstring songlib;  ///< songlib.exe
  std::wstring catalog;  ///< the catalog, songlib.db
  std::wstring log;      ///< the watch's log file, beside the catalog
};

/// The command line of songlib watch for paths: the program, --db CATALOG, watch,
/// --log LOG, each in double quotes (a Windows path holds no double quote).
std::wstring hiddenWatchCommandLine(const HiddenWatchPaths& paths);

/// songlib watch started without a console window (its console exists, hidden),
/// its standard input empty, its standard output and error appended to the log
/// file, in a job that ends it when the job's last handle closes: with this
/// object, or with the launcher however it ends. One thread.
class HiddenWatch {
 public:
  HiddenWatch() = default;
  ~HiddenWatch();
  HiddenWatch(const HiddenWatch&) = delete;
  HiddenWatch& operator=(const HiddenWatch&) = delete;

  /// Starts it; false, with the system's reason in *reason, when it cannot be
  /// (the log not writable, the program missing).
  bool start(const HiddenWatchPaths& paths, std::string* reason);
  /// The running program's process handle, signalled once it has ended; null
  /// before start.
  HANDLE process() const { return process_; }
  /// Its exit code once it has ended; STILL_ACTIVE while it runs.
  DWORD exitCode() const;
  /// Asks it to stop in order (Ctrl+C on its hidden console) and waits up to
  /// graceMs for its end; then ends it at once.
  /// Returns true when it ended by itself; false, with why not in *reason, when
  /// it was ended.
  bool stop(DWORD graceMs, std::string* reason);

 private:
  HANDLE process_ = nullptr;
  HANDLE job_ = nullptr;
  DWORD processId_ = 0;
};

}  // namespace shell
