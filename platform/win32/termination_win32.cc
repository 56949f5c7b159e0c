#include <windows.h>  // SetConsoleCtrlHandler()

#include "platform/termination.h"

namespace platform {
namespace {

StopEvent* stopOnTermination = nullptr;

// Runs on a thread of the system's; returning ends the process for a close of
// the console, so it gives the program a moment to stop first.
BOOL WINAPI onConsoleEvent(DWORD event) {
  if (stopOnTermination == nullptr) return FALSE;
  stopOnTermination->set();
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(2000);
  return TRUE;
}

}  // namespace

void setOnTermination(StopEvent& stop) {
  stopOnTermination = &stop;
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

}  // namespace platform
