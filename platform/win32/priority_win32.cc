#include <windows.h>  // SetPriorityClass(), GetCurrentProcess()

#include "platform/priority.h"
#include "platform/system_error.h"

namespace platform {

// The class holds for the whole process; background mode lowers its disk and
// memory priority too.
Result runAtIdlePriority() {
  Result result;
  if (!SetPriorityClass(GetCurrentProcess(), IDLE_PRIORITY_CLASS)) {
    result = systemErrorResult(static_cast<int>(GetLastError()));
  }
  if (!SetPriorityClass(GetCurrentProcess(), PROCESS_MODE_BACKGROUND_BEGIN) && result) {
    result = systemErrorResult(static_cast<int>(GetLastError()));
  }
  return result;
}

}  // namespace platform
