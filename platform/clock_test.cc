/*
 * Exercises the system clock's tick counter, sleep, stop event and wall time against real time, so
 * elapsed checks set lower bounds only.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

TEST(SystemClock, TicksMoveWithSleepAndWaitsTimeOutOrSeeTheSet) {
  platform::Clock& clock = platform::systemClock();
  std::uint32_t before = clock.ticks();
  clock.sleep(20);
  // Unsigned 32-bit subtraction survives a counter wrap: 5 - 4294967290 gives 11.
  EXPECT_GE(static_cast<std::uint32_t>(clock.ticks() - before), 20u);

  auto event = clock.createStopEvent();
  before = clock.ticks();
  EXPECT_EQ(platform::WaitResult::kTimedOut, event->wait(30));
  EXPECT_GE(static_cast<std::uint32_t>(clock.ticks() - before), 30u);

  // The set may land before or during the wait; both must signal.
  std::thread setter([&] { event->set(); });
  EXPECT_EQ(platform::WaitResult::kSignalled, event->wait(60000));
  setter.join();
  // Manual reset: it stays set.
  EXPECT_EQ(platform::WaitResult::kSignalled, event->wait(0));
}

TEST(SystemClock, NowIsTheWallClock) {
  std::time_t now = platform::systemClock().now();
  EXPECT_LE(std::abs(now - std::time(nullptr)), 2);
}

}  // namespace
