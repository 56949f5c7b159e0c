/*
 * Checks that the system clock's stop event can be polled through PollableEvent: not readable
 * before set(), readable on every look after it.
 */
#include "platform/posix/pollable_event.h"

#include <poll.h>  // pollfd

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace {

TEST(SystemClock, TheStopEventCanBeWaitedOnBesideOtherDescriptors) {
  auto event = platform::systemClock().createStopEvent();
  auto* pollable = dynamic_cast<platform::PollableEvent*>(event.get());
  ASSERT_NE(pollable, nullptr);
  pollfd fd{pollable->readableDescriptor(), POLLIN, 0};
  EXPECT_EQ(platform::pollForReading(&fd, 1, 0), 0);
  event->set();
  // A second set() must neither block nor undo the first.
  event->set();
  EXPECT_EQ(platform::pollForReading(&fd, 1, 0), 1);
  EXPECT_EQ(platform::pollForReading(&fd, 1, 0), 1);  // it stays set
}

}  // namespace
