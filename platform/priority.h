#pragma once

#include "platform/result.h"

namespace platform {

/// Puts the calling thread, and every thread it starts afterwards, at the
/// system's idle priority for the processor and the disk (SCHED_IDLE, nice 19
/// and the idle I/O class on Linux; IDLE_PRIORITY_CLASS and background mode on
/// Windows), so that its work never slows what others do. Call it before
/// starting the threads that do the work. Fails, with the reason, when the
/// system refused a part; the parts it granted stay.
Result runAtIdlePriority();

}  // namespace platform
