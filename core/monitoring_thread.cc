#include "core/monitoring_thread.h"

#include <system_error>

namespace core {

MonitoringThread::~MonitoringThread() {
  // A thread still running when the watcher ends goes with the process.
  if (thread_.joinable()) thread_.detach();
}

bool MonitoringThread::start(std::function<int()> body) {
  auto ended = ended_;
  try {
    thread_ = std::thread([body = std::move(body), ended] {
      body();
      ended->store(true);
    });
  } catch (const std::system_error&) {
    return false;
  }
  started_ = true;
  return true;
}

void MonitoringThread::joinIfEnded() {
  if (hasEnded() && thread_.joinable()) thread_.join();
}

}  // namespace core
