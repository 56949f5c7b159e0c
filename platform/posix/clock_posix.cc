#include <time.h>  // clock_gettime(), nanosleep()

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/clock.h"

namespace platform {
namespace {

// The event's waits use the monotonic clock, like the ticks, so that a change of
// the wall clock neither lengthens nor shortens them.
class CondVarStopEvent : public StopEvent {
 public:
  void set() override {
    std::lock_guard<std::mutex> lock(mutex_);
    set_ = true;
    changed_.notify_all();
  }

  WaitResult wait(std::uint32_t timeoutMs) override {
    std::unique_lock<std::mutex> lock(mutex_);
    bool set = changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return set_; });
    return set ? WaitResult::kSignalled : WaitResult::kTimedOut;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool set_ = false;
};

class PosixClock : public Clock {
 public:
  std::uint32_t ticks() override {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::uint64_t ms = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                       static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);
  }

  std::time_t now() override { return std::time(nullptr); }

  void sleep(std::uint32_t ms) override {
    timespec want{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&want, &want) != 0) {
    }
  }

  std::unique_ptr<StopEvent> createStopEvent() override { return std::make_unique<CondVarStopEvent>(); }
};

}  // namespace

Clock& systemClock() {
  static PosixClock clock;
  return clock;
}

}  // namespace platform
