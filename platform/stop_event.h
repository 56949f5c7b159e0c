#pragma once

#include <cstdint>

namespace platform {

/// How a wait on a StopEvent ended.
enum class WaitResult { kSignalled, kTimedOut, kFailed };

/// A manual-reset event: once set it stays set (nothing resets it), and every wait
/// on it returns kSignalled at once from then on.
class StopEvent {
 public:
  virtual ~StopEvent() = default;
  /// Sets the event. Any thread.
  virtual void set() = 0;
  /// Waits until the event is set or timeoutMs milliseconds have passed.
  /// kSignalled when set, kTimedOut when the time ran out, kFailed when the wait
  /// itself failed. Any thread.
  virtual WaitResult wait(std::uint32_t timeoutMs) = 0;
};

}  // namespace platform
