#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/clock.h"

namespace testing_support {

/// A clock that moves only when told to: by advance(), by sleep() and by waits
/// that time out. Records every sleep and every wait. Its ticks may be read on
/// any thread; the rest belongs to one.
class FakeClock : public platform::Clock {
 public:
  explicit FakeClock(std::uint32_t start = 1000) : ticks_(start) {}

  std::uint32_t ticks() override { return ticks_; }
  std::time_t now() override { return wallTime_; }
  void sleep(std::uint32_t ms) override {
    sleeps_.push_back(ms);
    ticks_ += ms;
  }
  std::unique_ptr<platform::StopEvent> createStopEvent() override;

  void advance(std::uint32_t ms) { ticks_ += ms; }
  void setTicks(std::uint32_t ticks) { ticks_ = ticks; }
  void setNow(std::time_t now) { wallTime_ = now; }

  const std::vector<std::uint32_t>& sleeps() const { return sleeps_; }
  /// Time-outs of every wait on events of this clock, in order.
  const std::vector<std::uint32_t>& waits() const { return waits_; }
  std::vector<std::uint32_t>& waits() { return waits_; }

 private:
  std::atomic<std::uint32_t> ticks_;
  std::time_t wallTime_ = 1058436498;  // Thu Jul 17 10:08:18 2003 UTC
  std::vector<std::uint32_t> sleeps_;
  std::vector<std::uint32_t> waits_;
};

/// An event of a FakeClock: a wait on an event that is not set advances the clock
/// by the time-out and reports kTimedOut.
class FakeStopEvent : public platform::StopEvent {
 public:
  explicit FakeStopEvent(FakeClock& clock) : clock_(clock) {}
  void set() override { set_ = true; }
  platform::WaitResult wait(std::uint32_t timeoutMs) override;
  bool isSet() const { return set_; }

 private:
  FakeClock& clock_;
  bool set_ = false;
};

}  // namespace testing_support
