#include "sequence/background_calls.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// A gate the calls wait at until the test opens it.
struct Gate {
  void wait() {
    std::unique_lock<std::mutex> lock(mutex);
    opened.wait(lock, [this] { return open; });
  }
  void openNow() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      open = true;
    }
    opened.notify_all();
  }
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
};

// The calls run side by side: each waits at the gate, and all have started
// before any has ended. Waiting for them ends as soon as the answer is known.
TEST(ThreadCalls, RunSideBySideAndAreWaitedForUntilDone) {
  std::unique_ptr<sequence::BackgroundCalls> calls = sequence::createThreadCalls();
  Gate gate;
  std::atomic<int> started{0};
  std::atomic<int> ended{0};
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(calls->start([&] {
      ++started;
      gate.wait();
      ++ended;
    }));
  }
  EXPECT_FALSE(calls->waitUntil([&] { return ended.load() == 3; }, 50));
  while (started.load() < 3) std::this_thread::yield();
  gate.openNow();
  auto before = std::chrono::steady_clock::now();
  EXPECT_TRUE(calls->waitUntil([&] { return ended.load() == 3; }, 10000));
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
  calls->finish();
  EXPECT_EQ(3, ended.load());
}

// No more than kMostBackgroundCalls are under way; once some have ended there
// is room again.
TEST(ThreadCalls, RefuseACallBeyondTheMostUnderWay) {
  std::unique_ptr<sequence::BackgroundCalls> calls = sequence::createThreadCalls();
  Gate gate;
  for (int i = 0; i < sequence::kMostBackgroundCalls; ++i) ASSERT_TRUE(calls->start([&] { gate.wait(); }));
  bool ran = false;
  EXPECT_FALSE(calls->start([&] { ran = true; }));
  gate.openNow();
  calls->finish();
  EXPECT_TRUE(calls->start([&] { ran = true; }));
  calls->finish();
  EXPECT_TRUE(ran);
}

}  // namespace
