/*
 * Waits return at once and move the fake clock by their time-out instead of blocking, so a test
 * spends no real time.
 */
#include "testing/fake_clock.h"

namespace testing_support {

std::unique_ptr<platform::StopEvent> FakeClock::createStopEvent() {
  return std::make_unique<FakeStopEvent>(*this);
}

platform::WaitResult FakeStopEvent::wait(std::uint32_t timeoutMs) {
  clock_.waits().push_back(timeoutMs);
  if (set_) return platform::WaitResult::kSignalled;
  clock_.advance(timeoutMs);
  return platform::WaitResult::kTimedOut;
}

}  // namespace testing_support
