#pragma once

namespace platform {

/// An event of this system that WaitForMultipleObjects can wait on beside other
/// handles: the system's stop events are such events; code that waits on more
/// than one thing asks for this with dynamic_cast and does without it when it is
/// missing.
class WaitableEvent {
 public:
  virtual ~WaitableEvent() = default;
  /// The event's handle (a HANDLE), owned by the event.
  virtual void* waitHandle() const = 0;
};

}  // namespace platform
