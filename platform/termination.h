#pragma once

#include "platform/stop_event.h"

namespace platform {

/// From now on, the system's requests to end the program (SIGINT and SIGTERM on
/// POSIX; Ctrl+C, Ctrl+Break and the close of its console on Windows) set stop
/// instead of ending it at once. Call it before any other thread is started
/// (on POSIX the signals are blocked in the threads started later); stop lives
/// as long as the process.
void setOnTermination(StopEvent& stop);

}  // namespace platform
