#pragma once

#include <deque>
#include <functional>

#include "platform/event_loop.h"

namespace testing_support {

/// An event loop on the calling thread: run() serves the queued requests in
/// order and returns when quit() is called or the queue is empty. Not
/// thread-safe.
struct FakeEventLoop : platform::EventLoop {
  void post(platform::Request request) override { queue.push_back(request); }
  int run(const std::function<void(platform::Request)>& handler) override {
    running = true;
    while (running && !queue.empty()) {
      platform::Request request = queue.front();
      queue.pop_front();
      handler(request);
    }
    return code;
  }
  void quit(int exitCode) override {
    code = exitCode;
    running = false;
  }

  std::deque<platform::Request> queue;
  bool running = false;
  /// What run() returns: the code given to quit(), -99 when it was not called.
  int code = -99;
};

}  // namespace testing_support
