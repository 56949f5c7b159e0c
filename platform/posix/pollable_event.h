#pragma once

struct pollfd;

namespace platform {

/// An event of this system that poll() can wait on beside other descriptors: its
/// descriptor becomes readable once the event is set and stays so. The system's
/// stop events are such events; code that waits on more than one thing asks for
/// this with dynamic_cast and does without it when it is missing.
class PollableEvent {
 public:
  virtual ~PollableEvent() = default;
  /// The descriptor to poll for reading; owned by the event.
  virtual int readableDescriptor() const = 0;
};

/// poll() on the descriptors for reading, for at most timeoutMs milliseconds of
/// the monotonic clock (at most about 24 days), resumed after signals. Returns what the last poll()
/// returned: > 0 when one is readable (see revents), 0 at the time-out, < 0 on
/// failure (errno set).
int pollForReading(::pollfd* fds, unsigned count, unsigned timeoutMs);

}  // namespace platform
