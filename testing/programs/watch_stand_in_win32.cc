// watch_stand_in: stands in for songlib watch in the contract test of the
// launcher's hidden watch. Writes its arguments on one line to standard output
// and one line to standard error, then waits for Ctrl+C and exits 0; with
// STAND_IN_IGNORES_STOP set it ignores Ctrl+C. Exits 3 after a minute without.
// Its handler is in place before the first line is written.

#include <windows.h>  // SetConsoleCtrlHandler(), CreateEventW(), GetEnvironmentVariableW()

#include <cstdio>

namespace {

HANDLE stopRequested = nullptr;

BOOL WINAPI onControl(DWORD) {
  SetEvent(stopRequested);
  return TRUE;
}

BOOL WINAPI ignoreControl(DWORD) { return TRUE; }

}  // namespace

int main(int argc, char** argv) {
  stopRequested = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  bool ignores = GetEnvironmentVariableW(L"STAND_IN_IGNORES_STOP", nullptr, 0) > 0;
  SetConsoleCtrlHandler(ignores ? ignoreControl : onControl, TRUE);
  for (int i = 1; i < argc; ++i) std::printf("%s%s", i > 1 ? " " : "", argv[i]);
  std::printf("\n");
  std::fflush(stdout);
  std::fprintf(stderr, "stand-in: a line on standard error\n");
  std::fflush(stderr);
  return WaitForSingleObject(stopRequested, 60000) == WAIT_OBJECT_0 ? 0 : 3;
}
