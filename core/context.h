#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "core/event_log.h"
#include "core/settings.h"
#include "platform/program.h"

namespace platform {
class AccessProbe;
class Clock;
class FileSystem;
class Network;
class ProcessRunner;
class StopEvent;
}  // namespace platform

namespace core {

/// The platform services of one watcher, every one handed in by the program's
/// main (the machine's) or by a test (fakes), so that nothing below reaches the
/// real system on its own.
struct WatcherServices {
  platform::Clock& clock;
  platform::FileSystem& files;
  platform::AccessProbe& accessProbe;
  platform::Network& network;
  platform::ProcessRunner& processes;
};

/// What every part of the watcher reaches: the settings, the program directory,
/// the log and the platform services. One per watcher; tests build their own with
/// fake services. Settings and programDir are written before the monitoring
/// thread starts and only read afterwards.
struct WatcherContext {
  WatcherContext(const WatcherServices& services, EventLog& log)
      : clock(services.clock),
        files(services.files),
        log(log),
        accessProbe(services.accessProbe),
        network(services.network),
        processes(services.processes) {}

  Settings settings;
  /// Directory of the executable, ending with the platform's separator; the
  /// generator is found there.
  std::string programDir;
  /// Folder of the lock, job and result files, ending with the separator:
  /// programDir unless the command line names another.
  std::string stateDir;
  /// The settings file: programDir + "sentrel.cfg" unless the command line names
  /// another; empty means that default.
  std::string configPath;

  platform::Clock& clock;
  platform::FileSystem& files;
  EventLog& log;
  platform::AccessProbe& accessProbe;
  platform::Network& network;
  platform::ProcessRunner& processes;

  /// The monitoring thread's stop event: created and dropped by that thread, set
  /// by the user-interface thread, which also puts a fresh one in its place to
  /// wake the thread for a reload (see reloadRequested). Use with std::atomic_load
  /// / std::atomic_store / std::atomic_compare_exchange_strong.
  std::shared_ptr<platform::StopEvent> stopEvent;

  /// Set by the user-interface thread (SIGHUP): the monitoring thread reads the
  /// settings again and scans BaseMonitorDir afresh once no sequence runs, then
  /// clears it.
  std::atomic<bool> reloadRequested{false};

  /// Takes the lock of a base folder (null: none is taken), and the lock held
  /// of BaseMonitorDir (null: none). Set up before the monitoring thread starts;
  /// from then on the monitoring thread alone uses them (a reload).
  std::function<platform::LockAttempt(const std::string& folder)> takeFolderLock;
  std::unique_ptr<platform::InstanceLock> baseFolderLock;
};

/// Logs through ctx.log (printf conventions), with the priority of the message's
/// words (priorityOfWords). Any thread.
void logMessage(const WatcherContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
/// Logs a line that reports a failure or a refusal the watcher goes on from: a
/// warning, whatever its words. Any thread.
void logWarning(const WatcherContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));
/// Logs a line that reports a failure that stops what was under way: an error,
/// whatever its words. Any thread.
void logError(const WatcherContext& ctx, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace core
