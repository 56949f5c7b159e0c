#include <windows.h>  // CreateProcessA(), CreatePipe(), CreateJobObjectA(), PeekNamedPipe()

#include <algorithm>


#include "platform/error_lines.h"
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

// The read end of the program's standard error, read only as far as it holds
// data: the program's end, not the pipe's, ends the run, and a process it started
// may keep the pipe open.
class ErrorReader {
 public:
  ErrorReader(HANDLE pipe, const std::function<void(const std::string&)>& onLine, std::string* kept)
      : pipe_(pipe), lines_(onLine, kept) {}

  // Takes what the pipe holds now, a bounded amount, so that a flood cannot keep
  // the caller from looking at the program.
  void takeAvailable() {
    char buffer[4096];
    for (int reads = 0; !closed_ && reads < 16; ++reads) {
      DWORD available = 0;
      if (!PeekNamedPipe(pipe_, nullptr, 0, nullptr, &available, nullptr)) {
        closed_ = true;  // every writer has closed it
        return;
      }
      if (available == 0) return;
      DWORD got = 0;
      if (!ReadFile(pipe_, buffer, std::min<DWORD>(available, sizeof buffer), &got, nullptr) || got == 0) {
        closed_ = true;
        return;
      }
      lines_.add(buffer, got);
    }
  }

  // The last, unfinished line.
  void finish() { lines_.finish(); }

 private:
  HANDLE pipe_;
  ErrorLines lines_;
  bool closed_ = false;
};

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
  // Suspended until it is in its job, so that nothing it starts escapes the job.
  // A console program (songlib.exe, which the generator starts) gets a console
  // without a window: its output goes to the handles above, and a caller
  // without a console of its own would otherwise have one open on the desktop.
  ok = ok && CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                            EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr,
                            &startup.StartupInfo, started);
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

// Why a run was cut short, in words.
std::string endedText(ProcessEnd end, std::uint32_t limitMs) {
  if (end == ProcessEnd::kTimedOut) return "still running after " + std::to_string(limitMs) + " ms, ended";
  return "ended because the caller is stopping";
}

// Ends the program and every process of its job at once, and waits until the
// program is gone (at most kEndGraceMs more, should the system be slow to
// finish it).
void endJob(HANDLE job, HANDLE process) {
  TerminateJobObject(job, 1);
  WaitForSingleObject(process, kEndGraceMs);
}

// Follows the running program: its output, its end, its time limit and the
// caller's stop, each looked at every kFollowStepMs.
void followRun(HANDLE process, HANDLE job, const ProcessRequest& request, ErrorReader& reader,
               ProcessResult* result) {
  ULONGLONG start = GetTickCount64();
  for (;;) {
    reader.takeAvailable();
    DWORD waited = WaitForSingleObject(process, kFollowStepMs);
    if (waited == WAIT_OBJECT_0) {
      reader.takeAvailable();  // what it wrote just before its end
      DWORD code = 0;
      GetExitCodeProcess(process, &code);
      // A program ended from outside (TerminateProcess) has the code it was
      // given: the system keeps no other trace of how it ended.
      result->end = ProcessEnd::kExited;
      result->exitCode = static_cast<int>(code);
      return;
    }
    if (waited != WAIT_TIMEOUT) {
      result->end = ProcessEnd::kKilled;
      result->reason = "WaitForSingleObject(): " + systemErrorText(static_cast<int>(GetLastError()));
      return;
    }
    bool late = request.timeLimitMs > 0 && GetTickCount64() - start >= request.timeLimitMs;
    bool stopping = !late && request.stopRequested && request.stopRequested();
    if (late || stopping) {
      endJob(job, process);
      reader.takeAvailable();
      result->end = late ? ProcessEnd::kTimedOut : ProcessEnd::kStopped;
      result->reason = endedText(result->end, request.timeLimitMs);
      return;
    }
  }
}

// A job object that holds the program and everything it starts, so that they
// can be ended together; closing it leaves them running.
class Job {
 public:
  Job() : handle_(CreateJobObjectA(nullptr, nullptr)) {}
  ~Job() {
    if (handle_ != nullptr) CloseHandle(handle_);
  }
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

class Win32ProcessRunner : public ProcessRunner {
 public:
  ProcessResult runAndWait(const ProcessRequest& request) override {
    ProcessResult result;
    Job job;
    if (job.get() == nullptr) {
      result.reason = "CreateJobObject(): " + systemErrorText(static_cast<int>(GetLastError()));
      return result;
    }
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
    // Only the program holds the writing end now.
    CloseHandle(handles.error);
    handles.error = nullptr;
    if (!ok) {
      CloseHandle(reading);
      result.reason = systemErrorText(static_cast<int>(startError));
      return result;
    }
    // A caller that is itself in a job the system does not let nest (before
    // Windows 8) runs the program outside one; only the ending is then partial.
    AssignProcessToJobObject(job.get(), started.hProcess);
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    ErrorReader reader(reading, request.onErrorLine, &result.errorOutput);
    followRun(started.hProcess, job.get(), request, reader, &result);
    reader.finish();
    CloseHandle(reading);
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
