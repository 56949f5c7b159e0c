#include "core/context.h"

namespace core {

void logMessage(const WatcherContext& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ctx.log.logMessageV(format, args);
  va_end(args);
}

void logWarning(const WatcherContext& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ctx.log.logV(LogPriority::kWarning, format, args);
  va_end(args);
}

void logError(const WatcherContext& ctx, const char* format, ...) {
  va_list args;
  va_start(args, format);
  ctx.log.logV(LogPriority::kError, format, args);
  va_end(args);
}

}  // namespace core
