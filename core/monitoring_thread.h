#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace core {

/// The monitoring thread as the user-interface thread sees it.
class MonitoringThreadView {
 public:
  virtual ~MonitoringThreadView() = default;
  /// true once the thread has ended; never waits. A thread that was never
  /// started counts as still running.
  virtual bool hasEnded() = 0;
};

/// The real monitoring thread: runs body once on a thread of its own.
class MonitoringThread : public MonitoringThreadView {
 public:
  ~MonitoringThread() override;
  /// Starts body on a new thread; false when the thread cannot be created.
  bool start(std::function<int()> body);
  bool hasEnded() override { return started_ && ended_->load(); }
  /// Waits for a thread that has ended, so that the process can end normally.
  void joinIfEnded();

 private:
  std::thread thread_;
  bool started_ = false;
  std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace core
