#include "platform/event_loop.h"

#include <gtest/gtest.h>
#include <signal.h>  // kill()
#include <unistd.h>  // getpid()

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using platform::Request;

TEST(SystemEventLoop, ServesRequestsInOrderUntilQuit) {
  auto loop = platform::createEventLoop();
  loop->post(Request::kStart);
  loop->post(Request::kClose);
  std::vector<Request> seen;
  int code = loop->run([&](Request r) {
    seen.push_back(r);
    if (r == Request::kClose) loop->quit(7);
  });
  EXPECT_EQ(7, code);
  EXPECT_EQ((std::vector<Request>{Request::kStart, Request::kClose}), seen);
}

TEST(SystemEventLoop, TerminationSignalsArriveAsCloseRequestsAndSighupAsAReload) {
  auto loop = platform::createEventLoop();
  kill(getpid(), SIGTERM);
  std::vector<Request> seen;
  loop->run([&](Request r) {
    seen.push_back(r);
    if (seen.size() == 1) {
      kill(getpid(), SIGHUP);
    } else if (seen.size() == 2) {
      kill(getpid(), SIGINT);
    } else {
      loop->quit(0);
    }
  });
  EXPECT_EQ((std::vector<Request>{Request::kClose, Request::kReload, Request::kClose}), seen);
}

int threadsOfThisProcess() {
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    (void)entry;
    ++count;
  }
  return count;
}

// True once the process has count threads. A joined thread may still be listed
// for a moment: the kernel wakes the joiner before it has taken the thread's
// entry away, and on a loaded machine that moment can be long.
bool threadsComeTo(int count) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (threadsOfThisProcess() != count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A loop that leaves its signal thread behind lets a late signal post into freed
// memory; the loop's end must take that thread with it.
TEST(SystemEventLoop, EndsItsSignalThreadWhenDestroyed) {
  // Counted while the first loop lives: a sanitizer may start a thread of its
  // own with the first thread of the test, and nothing is ending yet.
  int before = 0;
  {
    auto first = platform::createEventLoop();
    before = threadsOfThisProcess() - 1;
  }
  EXPECT_TRUE(threadsComeTo(before)) << threadsOfThisProcess() << " threads";
  for (int i = 0; i < 3; ++i) {
    auto loop = platform::createEventLoop();
    EXPECT_TRUE(threadsComeTo(before + 1)) << threadsOfThisProcess() << " threads";
  }
  EXPECT_TRUE(threadsComeTo(before)) << threadsOfThisProcess() << " threads";
}

}  // namespace
