#pragma once

#include <string>

#include "core/context.h"

namespace core {

/// The words of the box of a second watcher and its caption, which users and
/// scripts look for: they stay as they are.
extern const char kAnotherInstance[];
extern const char kNoMultipleInstances[];

/// One watcher per base folder, whoever runs it and wherever its own files are:
/// takes the lock of ctx.settings.BaseMonitorDir through ctx.takeFolderLock into
/// ctx.baseFolderLock, in place of the one held. A folder that cannot be opened
/// is not watched (discovery says so) and gets no lock. false when another
/// watcher holds it: *detail then says which one and what to do ("Process 1234
/// (sentrel, user sentrel) watches /srv/ATCommand; stop it first, or set another
/// BaseMonitorDir in FILE."), and the lock held stays as it was. Logs nothing.
bool lockBaseMonitorDir(WatcherContext& ctx, std::string* detail);

/// "process 1234 (...)" as the start of a sentence.
std::string sentenceStart(std::string text);

}  // namespace core
