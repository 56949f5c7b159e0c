#include <pthread.h>  // pthread_kill(), pthread_sigmask()
#include <signal.h>   // sigwait()

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/event_loop.h"

namespace platform {
namespace {

// Requests queue up under a mutex; SIGINT, SIGTERM and SIGHUP are blocked in every
// thread and taken by one waiting thread, which posts the first two as close
// requests and SIGHUP as a reload request.
class PosixEventLoop : public EventLoop {
 public:
  PosixEventLoop() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals_, nullptr);
    signalThread_ = std::thread([this] { takeSignals(); });
  }

  // Ends the signal thread before the loop goes: a SIGTERM aimed at that thread
  // alone wakes its wait. The signals stay blocked, so one that comes later, while
  // the process ends, stays pending and does nothing.
  ~PosixEventLoop() override {
    ending_ = true;
    pthread_kill(signalThread_.native_handle(), SIGTERM);
    signalThread_.join();
  }

  void post(Request request) override {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(request);
    posted_.notify_one();
  }

  int run(const std::function<void(Request)>& handler) override {
    running_ = true;
    while (running_) handler(next());
    return code_;
  }

  void quit(int code) override {
    code_ = code;
    running_ = false;
  }

 private:
  Request next() {
    std::unique_lock<std::mutex> lock(mutex_);
    posted_.wait(lock, [this] { return !queue_.empty(); });
    Request request = queue_.front();
    queue_.pop_front();
    return request;
  }

  // Runs on the signal thread until the loop is destroyed.
  void takeSignals() {
    for (;;) {
      int signal = 0;
      if (sigwait(&signals_, &signal) != 0) continue;
      if (ending_) return;
      post(signal == SIGHUP ? Request::kReload : Request::kClose);
    }
  }

  sigset_t signals_{};
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<Request> queue_;
  bool running_ = false;
  int code_ = 0;
  std::atomic<bool> ending_{false};
  std::thread signalThread_;
};

}  // namespace

std::unique_ptr<EventLoop> createEventLoop() { return std::make_unique<PosixEventLoop>(); }

}  // namespace platform
