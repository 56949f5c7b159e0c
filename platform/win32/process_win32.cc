#include <windows.h>  // CreateProcessA(), CreatePipe(), WaitForSingleObject()


#include "platform/process.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// One argument as the C library of the started program splits it back: in double
// quotes, with the backslashes before a double quote (or before the closing one)
// doubled and each double quote escaped. A path with blanks thereby stays whole.
std::string quotedArgument(const std::string& arg) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

// Hands every complete line of text to onLine; keeps an unfinished rest in pending.
void splitLines(std::string* pending, const std::function<void(const std::string&)>& onLine) {
  std::size_t end;
  while ((end = pending->find('\n')) != std::string::npos) {
    std::string line = pending->substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (onLine) onLine(line);
    pending->erase(0, end + 1);
  }
}

void keepErrorOutput(const char* data, std::size_t size, std::string* kept) {
  std::size_t room = kMostErrorOutput - kept->size();
  kept->append(data, size < room ? size : room);
}

void readErrorLines(HANDLE pipe, const std::function<void(const std::string&)>& onLine, std::string* kept) {
  std::string pending;
  char buffer[4096];
  DWORD got = 0;
  // The read ends (ERROR_BROKEN_PIPE) once every holder of the writing end,
  // the program and anything it started, has closed it.
  while (ReadFile(pipe, buffer, sizeof buffer, &got, nullptr) && got > 0) {
    keepErrorOutput(buffer, got, kept);
    pending.append(buffer, got);
    splitLines(&pending, onLine);
  }
  if (!pending.empty() && onLine) onLine(pending);
}

// The handles the program starts with: standard input from the null device,
// standard output where the caller's goes (the null device when it has none),
// standard error into the pipe. Inheritable copies, closed when this goes.
class ChildHandles {
 public:
  ChildHandles() = default;
  ~ChildHandles() {
    for (HANDLE handle : {input, output, error}) {
      if (handle != nullptr && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
  }
  ChildHandles(const ChildHandles&) = delete;
  ChildHandles& operator=(const ChildHandles&) = delete;

  HANDLE input = nullptr;
  HANDLE output = nullptr;
  HANDLE error = nullptr;
};

HANDLE openNullDevice(DWORD access) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileA("NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
}

HANDLE inheritableCopy(HANDLE handle) {
  HANDLE copy = nullptr;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE ||
      !DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS)) {
    return nullptr;
  }
  return copy;
}

// Starts the program with exactly the three handles inherited, so that the
// writing end of another run's pipe never leaks into this program.
bool startProgram(const std::string& program, std::string commandLine, const ChildHandles& handles,
                  PROCESS_INFORMATION* started) {
  HANDLE inherited[] = {handles.input, handles.output, handles.error};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string storage(size, '\0');
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(&storage[0]);
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) return false;
  bool ok = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                      sizeof inherited, nullptr, nullptr);
  STARTUPINFOEXA startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.input;
  startup.StartupInfo.hStdOutput = handles.output;
  startup.StartupInfo.hStdError = handles.error;
  startup.lpAttributeList = attributes;
  ok = ok && CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, EXTENDED_STARTUPINFO_PRESENT,
                            nullptr, nullptr, &startup.StartupInfo, started);
  DWORD error = GetLastError();
  DeleteProcThreadAttributeList(attributes);
  SetLastError(error);
  return ok;
}

std::string commandLineOf(const ProcessRequest& request) {
  std::string commandLine = quotedArgument(request.program);
  for (const std::string& arg : request.args) commandLine += " " + quotedArgument(arg);
  return commandLine;
}

void waitForEnd(HANDLE process, ProcessResult* result) {
  DWORD code = 0;
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 || !GetExitCodeProcess(process, &code)) {
    result->end = ProcessEnd::kKilled;
    result->reason = "WaitForSingleObject(): " + systemErrorText(static_cast<int>(GetLastError()));
    return;
  }
  // A program ended from outside (TerminateProcess) has the code it was given:
  // the system keeps no other trace of how it ended.
  result->end = ProcessEnd::kExited;
  result->exitCode = static_cast<int>(code);
}

class Win32ProcessRunner : public ProcessRunner {
 public:
  ProcessResult runAndWait(const ProcessRequest& request) override {
    ProcessResult result;
    HANDLE reading = nullptr;
    ChildHandles handles;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    if (!CreatePipe(&reading, &handles.error, &inherit, 0)) {
      result.reason = "CreatePipe(): " + systemErrorText(static_cast<int>(GetLastError()));
      return result;
    }
    SetHandleInformation(reading, HANDLE_FLAG_INHERIT, 0);
    handles.input = openNullDevice(GENERIC_READ);
    handles.output = inheritableCopy(GetStdHandle(STD_OUTPUT_HANDLE));
    if (handles.output == nullptr) handles.output = openNullDevice(GENERIC_WRITE);

    PROCESS_INFORMATION started{};
    bool ok = startProgram(request.program, commandLineOf(request), handles, &started);
    DWORD startError = GetLastError();
    // Only the program holds the writing end now: the read ends when it is done.
    CloseHandle(handles.error);
    handles.error = nullptr;
    if (!ok) {
      CloseHandle(reading);
      result.reason = systemErrorText(static_cast<int>(startError));
      return result;
    }
    CloseHandle(started.hThread);
    readErrorLines(reading, request.onErrorLine, &result.errorOutput);
    CloseHandle(reading);
    waitForEnd(started.hProcess, &result);
    CloseHandle(started.hProcess);
    return result;
  }
};

}  // namespace

ProcessRunner& systemProcessRunner() {
  static Win32ProcessRunner runner;
  return runner;
}

}  // namespace platform
