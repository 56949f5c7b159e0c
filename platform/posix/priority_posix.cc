#include <errno.h>
#include <sched.h>         // sched_setscheduler(), SCHED_IDLE
#include <sys/resource.h>  // setpriority()
#include <sys/syscall.h>   // SYS_ioprio_set
#include <unistd.h>        // syscall()

#include "platform/priority.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// From the kernel's ioprio.h, which the C library does not wrap.
constexpr int kIoprioWhoProcess = 1;
constexpr int kIoprioClassIdle = 3;
constexpr int kIoprioClassShift = 13;

}  // namespace

// On Linux each of these applies to the calling thread (pid 0) and is inherited
// by the threads it creates.
Result runAtIdlePriority() {
  Result result;
  if (setpriority(PRIO_PROCESS, 0, 19) != 0) result = systemErrorResult(errno);
  sched_param param{};
  param.sched_priority = 0;
  if (sched_setscheduler(0, SCHED_IDLE, &param) != 0 && result) result = systemErrorResult(errno);
  if (syscall(SYS_ioprio_set, kIoprioWhoProcess, 0, kIoprioClassIdle << kIoprioClassShift) != 0 && result) {
    result = systemErrorResult(errno);
  }
  return result;
}

}  // namespace platform
