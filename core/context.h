#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "core/event_log.h"
#include "core/settings.h"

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
  /// by the user-interface thread. Use with std::atomic_load / std::atomic_store.
  std::shared_ptr<platform::StopEvent> stopEvent;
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
