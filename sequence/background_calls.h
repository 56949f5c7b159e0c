#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace sequence {

/// Most background calls under way at once.
constexpr int kMostBackgroundCalls = 64;

/// Runs the player calls that the monitoring thread does not wait for (the busy
/// answer to another player, the status asked of several players at once), each
/// on a thread of its own, so that players that do not answer do not hold one
/// another up. Its calls are made from the monitoring thread.
class BackgroundCalls {
 public:
  virtual ~BackgroundCalls() = default;
  /// Runs call on a thread of its own; false (call not run) when no thread can
  /// be had, kMostBackgroundCalls being under way.
  virtual bool start(std::function<void()> call) = 0;
  /// Waits at most timeoutMs until done() answers true, asking it at once and
  /// each time a call started here has ended; answers its last reply.
  virtual bool waitUntil(const std::function<bool()>& done, std::uint32_t timeoutMs) = 0;
  /// Waits until every call started here has ended.
  virtual void finish() = 0;
};

/// Background calls on threads of the standard library. Its destruction waits
/// for the calls still under way.
std::unique_ptr<BackgroundCalls> createThreadCalls();

}  // namespace sequence
