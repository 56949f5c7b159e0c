#pragma once

#include <cstdint>
#include <ctime>
#include <memory>

#include "platform/stop_event.h"

namespace platform {

/// The millisecond tick counter, the wall clock, and the waits measured on them.
/// Code that needs the time asks a Clock; tests hand in a fake one.
class Clock {
 public:
  virtual ~Clock() = default;
  /// Milliseconds of a monotonic counter cut to unsigned 32 bits: wraps after
  /// about 49.7 days. Read at 1 ms resolution. Any thread.
  virtual std::uint32_t ticks() = 0;
  /// Seconds since 1970 (UTC) of the wall clock. Any thread.
  virtual std::time_t now() = 0;
  /// Blocks the calling thread for ms milliseconds.
  virtual void sleep(std::uint32_t ms) = 0;
  /// A new manual-reset event, not set, whose waits are timed by this clock; null
  /// when the system cannot give one (no descriptor left).
  virtual std::unique_ptr<StopEvent> createStopEvent() = 0;
};

/// The machine's clock; lives as long as the process.
Clock& systemClock();

}  // namespace platform
