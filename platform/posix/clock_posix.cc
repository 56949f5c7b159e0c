#include <poll.h>         // poll(), pollfd
#include <sys/eventfd.h>  // eventfd()
#include <time.h>         // clock_gettime(), nanosleep()
#include <unistd.h>       // write(), close()

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>

#include "platform/clock.h"
#include "platform/posix/pollable_event.h"

namespace platform {

int pollForReading(pollfd* fds, unsigned count, unsigned timeoutMs) {
  timespec start{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  std::int64_t left = timeoutMs;
  for (;;) {
    for (unsigned i = 0; i < count; ++i) fds[i].events = POLLIN;
    int ready = poll(fds, count, static_cast<int>(std::min<std::int64_t>(left, INT_MAX)));
    if (ready >= 0 || errno != EINTR) return ready;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::int64_t spent = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
    left = spent >= timeoutMs ? 0 : timeoutMs - spent;
  }
}

namespace {

// An eventfd that is written once when set and never read, so that it stays
// readable: the manual-reset event, which poll() can wait on with other
// descriptors. The waits use the monotonic clock, like the ticks, so that a
// change of the wall clock neither lengthens nor shortens them.
class EventFdStopEvent : public StopEvent, public PollableEvent {
 public:
  explicit EventFdStopEvent(int fd) : fd_(fd) {}
  ~EventFdStopEvent() override { close(fd_); }
  EventFdStopEvent(const EventFdStopEvent&) = delete;
  EventFdStopEvent& operator=(const EventFdStopEvent&) = delete;

  void set() override {
    std::uint64_t one = 1;
    // A full counter (impossible here) would still leave the event readable.
    while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
  }

  WaitResult wait(std::uint32_t timeoutMs) override {
    pollfd fd{fd_, POLLIN, 0};
    int ready = pollForReading(&fd, 1, timeoutMs);
    if (ready < 0) return WaitResult::kFailed;
    return ready > 0 ? WaitResult::kSignalled : WaitResult::kTimedOut;
  }

  int readableDescriptor() const override { return fd_; }

 private:
  int fd_;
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

  std::unique_ptr<StopEvent> createStopEvent() override {
    int fd = eventfd(0, EFD_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<EventFdStopEvent>(fd);
  }
};

}  // namespace

Clock& systemClock() {
  static PosixClock clock;
  return clock;
}

}  // namespace platform
