// child_starter: a Windows program for the process runner's contract tests that
// starts a child of its own which inherits its standard handles, as a generator
// might that leaves a helper running:
//   child_starter exit PROGRAM FILE   starts PROGRAM "sleep 5000", writes the
//                                     child's process id to FILE, writes "done"
//                                     and "no line end" to standard error, exits 4
//   child_starter wait PROGRAM FILE   the same start, writes "started", then
//                                     waits for the child

#include <windows.h>  // CreateProcessA(), WaitForSingleObject()

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: child_starter exit|wait PROGRAM FILE\n");
    return 2;
  }
  std::string mode = argv[1];
  std::string commandLine = std::string("\"") + argv[2] + "\" sleep 30000";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  if (!CreateProcessA(argv[2], &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &child)) {
    std::fprintf(stderr, "cannot start %s: error %lu\n", argv[2], GetLastError());
    return 3;
  }
  if (std::FILE* out = std::fopen(argv[3], "w")) {
    std::fprintf(out, "%lu\n", child.dwProcessId);
    std::fclose(out);
  }
  if (mode == "exit") {
    std::fprintf(stderr, "done\nno line end");
    return 4;
  }
  std::fprintf(stderr, "started\n");
  std::fflush(stderr);
  WaitForSingleObject(child.hProcess, INFINITE);
  return 0;
}
