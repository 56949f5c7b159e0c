#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/result.h"
#include "platform/stop_event.h"

namespace platform {

/// What a folder watch saw since the last wait.
struct FolderChanges {
  /// Files and folders created, written and closed, moved in or out, or deleted
  /// below the watched folders, as local paths (UTF-8 on every system, with the
  /// system's separators) in the order seen (a path may
  /// come more than once). A folder created or moved in stands for all it holds
  /// (its own folders are followed from then on).
  std::vector<std::string> paths;
  /// Changes were lost (the system's queue ran over): whatever is watched must
  /// be looked at again.
  bool lost = false;
};

/// Longest wait of FolderWatch::wait: none.
constexpr std::uint32_t kWaitForever = 0xFFFFFFFFu;

/// Follows the changes below folders, each with all the folders below it, and
/// costs nothing while nothing changes. One thread.
class FolderWatch {
 public:
  virtual ~FolderWatch() = default;
  /// Starts following folder (UTF-8) and everything below it. Fails, with the reason in
  /// words, where the system cannot report every change there (a network file
  /// system, the system's limit of watches reached, a folder that cannot be
  /// read); what was begun of it is then given up, and the caller must look at
  /// the folder from time to time instead.
  virtual Result watchTree(const std::string& folder) = 0;
  /// Waits until changes come, stop is set or timeoutMs (kWaitForever: no
  /// limit) have passed, and adds what came to changes. Fails, with the reason,
  /// when the wait itself failed.
  virtual Result wait(std::uint32_t timeoutMs, StopEvent& stop, FolderChanges* changes) = 0;
};

/// The system's folder watch (inotify on Linux, directory change notifications
/// on Windows); a watch that fails every watchTree when the system gives none.
std::unique_ptr<FolderWatch> createFolderWatch();

}  // namespace platform
