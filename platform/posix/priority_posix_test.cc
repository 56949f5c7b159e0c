#include "platform/priority.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace platform {
namespace {

// What a thread runs at: processor policy, nice value and I/O class, as bits.
int prioritiesOfThisThread() {
  int bits = 0;
  if (sched_getscheduler(0) == SCHED_IDLE) bits |= 1;
  errno = 0;
  if (getpriority(PRIO_PROCESS, 0) == 19 && errno == 0) bits |= 2;
  if ((syscall(SYS_ioprio_get, 1, 0) >> 13) == 3) bits |= 4;
  return bits;
}

// In a child process, which cannot raise its priorities again: the thread that
// asks and a thread it starts afterwards both run at idle priority.
TEST(IdlePriority, TheCallerAndItsLaterThreadsRunAtIdlePriority) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!runAtIdlePriority()) _exit(10);
    int later = 0;
    std::thread([&later] { later = prioritiesOfThisThread(); }).join();
    _exit(prioritiesOfThisThread() * 8 + later);
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(7 * 8 + 7, WEXITSTATUS(status));
}

}  // namespace
}  // namespace platform
