#include <windows.h>   // CreateEventA(), SetEvent(), WaitForSingleObject(), Sleep()
#include <mmsystem.h>  // timeGetTime(), timeBeginPeriod(), timeEndPeriod()

#include <ctime>

#include "platform/clock.h"
#include "platform/win32/waitable_event.h"

namespace platform {
namespace {

// A manual-reset event of the system, not set at first and never reset.
class Win32StopEvent : public StopEvent, public WaitableEvent {
 public:
  Win32StopEvent() : handle_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Win32StopEvent() override {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  Win32StopEvent(const Win32StopEvent&) = delete;
  Win32StopEvent& operator=(const Win32StopEvent&) = delete;

  void set() override {
    if (handle_ != nullptr) SetEvent(handle_);
  }

  void* waitHandle() const override { return handle_; }

  WaitResult wait(std::uint32_t timeoutMs) override {
    if (handle_ == nullptr) return WaitResult::kFailed;
    switch (WaitForSingleObject(handle_, timeoutMs)) {
      case WAIT_OBJECT_0: return WaitResult::kSignalled;
      case WAIT_TIMEOUT: return WaitResult::kTimedOut;
      default: return WaitResult::kFailed;
    }
  }

 private:
  HANDLE handle_;
};

// The multimedia timer, read with its resolution raised to 1 ms for the read
// alone: the raised resolution costs the whole system, so it is not kept on.
class Win32Clock : public Clock {
 public:
  std::uint32_t ticks() override {
    timeBeginPeriod(1);
    DWORD now = timeGetTime();
    timeEndPeriod(1);
    return static_cast<std::uint32_t>(now);
  }

  std::time_t now() override { return std::time(nullptr); }

  void sleep(std::uint32_t ms) override { Sleep(ms); }

  std::unique_ptr<StopEvent> createStopEvent() override { return std::make_unique<Win32StopEvent>(); }
};

}  // namespace

Clock& systemClock() {
  static Win32Clock clock;
  return clock;
}

}  // namespace platform
