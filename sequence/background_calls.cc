#include "sequence/background_calls.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace sequence {
namespace {

class ThreadCalls : public BackgroundCalls {
 public:
  ~ThreadCalls() override { finish(); }

  bool start(std::function<void()> call) override {
    std::lock_guard<std::mutex> lock(mutex_);
    joinEnded();
    if (running_.size() >= static_cast<std::size_t>(kMostBackgroundCalls)) return false;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    try {
      running_.push_back(Running{std::thread([this, call = std::move(call), ended] {
                                   call();
                                   std::lock_guard<std::mutex> lock(mutex_);
                                   ended->store(true);
                                   endings_.notify_all();
                                 }),
                                 ended});
    } catch (const std::system_error&) {
      return false;
    }
    return true;
  }

  bool waitUntil(const std::function<bool()>& done, std::uint32_t timeoutMs) override {
    std::unique_lock<std::mutex> lock(mutex_);
    return endings_.wait_for(lock, std::chrono::milliseconds(timeoutMs), done);
  }

  void finish() override {
    std::vector<Running> all;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      all.swap(running_);
    }
    for (Running& each : all) each.thread.join();
  }

 private:
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };

  // Joins the threads whose calls have ended (they are about to end
  // themselves). Called with mutex_ held.
  void joinEnded() {
    for (auto it = running_.begin(); it != running_.end();) {
      if (!it->ended->load()) {
        ++it;
        continue;
      }
      it->thread.join();
      it = running_.erase(it);
    }
  }

  std::mutex mutex_;
  std::condition_variable endings_;
  std::vector<Running> running_;
};

}  // namespace

std::unique_ptr<BackgroundCalls> createThreadCalls() { return std::make_unique<ThreadCalls>(); }

}  // namespace sequence
