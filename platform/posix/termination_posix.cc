#include <pthread.h>  // pthread_sigmask()
#include <signal.h>   // sigwait()

#include <thread>

#include "platform/termination.h"

namespace platform {

// The signals are blocked in every thread and taken by one thread of their own,
// which lives until the process ends.
void setOnTermination(StopEvent& stop) {
  static sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  std::thread([&stop] {
    for (;;) {
      int signal = 0;
      if (sigwait(&signals, &signal) == 0) stop.set();
    }
  }).detach();
}

}  // namespace platform
