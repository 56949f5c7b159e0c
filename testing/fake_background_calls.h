#pragma once

#include <cstdint>
#include <functional>

#include "sequence/background_calls.h"

namespace testing_support {

/// Background calls that run at once, on the calling thread, in the order they
/// are started: with the fake network's players, whose time-outs come at once,
/// each call has ended before start() returns. refuse makes start() fail, as with
/// no thread to be had.
class FakeBackgroundCalls : public sequence::BackgroundCalls {
 public:
  bool start(std::function<void()> call) override {
    if (refuse) return false;
    ++started;
    call();
    return true;
  }
  bool waitUntil(const std::function<bool()>& done, std::uint32_t) override { return done(); }
  void finish() override {}

  bool refuse = false;
  int started = 0;  ///< calls run so far
};

}  // namespace testing_support
