#include "core/base_folder_lock.h"

#include "core/event_log.h"

namespace core {

const char kAnotherInstance[] = "Another instance of sentrel is already running!";
const char kNoMultipleInstances[] = "No multiple instances allowed";

std::string sentenceStart(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

bool lockBaseMonitorDir(WatcherContext& ctx, std::string* detail) {
  if (!ctx.takeFolderLock) return true;
  const std::string& base = ctx.settings.BaseMonitorDir;
  platform::LockAttempt lock = ctx.takeFolderLock(base);
  if (lock.heldElsewhere) {
    std::string holder = lock.holder.empty() ? "another watcher" : printableText(lock.holder);
    *detail = sentenceStart(holder) + " watches " + base + "; stop it first, or set another BaseMonitorDir in " +
              settingsPath(ctx) + ".";
    return false;
  }
  // The old folder's lock goes only now, so that a refused change keeps it.
  ctx.baseFolderLock = std::move(lock.lock);
  return true;
}

}  // namespace core
