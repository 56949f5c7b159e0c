#include <windows.h>  // CreateProcessW(), CreateJobObjectW(), GenerateConsoleCtrlEvent()

#include "platform/system_error.h"
#include "shell/win32/hidden_watch_win32.h"

namespace shell {
namespace {

std::wstring quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

std::string lastErrorText(const char* call) {
  return std::string(call) + "(): " + platform::systemErrorText(static_cast<int>(GetLastError()));
}

// The handles the watch starts with, inheritable; closed when this goes (the
// watch keeps its own copies).
struct WatchHandles {
  ~WatchHandles() {
    for (HANDLE handle : {input, log}) {
      if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
  }
  HANDLE input = INVALID_HANDLE_VALUE;
  HANDLE log = INVALID_HANDLE_VALUE;
};

// The log opened to append (every write lands at its end, whoever else writes
// it), shared with the watch's own opening of it and with readers.
bool openHandles(const std::wstring& log, WatchHandles* handles, std::string* reason) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  handles->log = CreateFileW(log.c_str(), FILE_APPEND_DATA | SYNCHRONIZE, kShareAll, &inherit, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handles->log == INVALID_HANDLE_VALUE) {
    *reason = lastErrorText("CreateFileW");
    return false;
  }
  handles->input = CreateFileW(L"NUL", GENERIC_READ, kShareAll, &inherit, OPEN_EXISTING, 0, nullptr);
  if (handles->input == INVALID_HANDLE_VALUE) {
    *reason = lastErrorText("CreateFileW(NUL)");
    return false;
  }
  return true;
}

// A job whose processes end when its last handle is closed; null when the
// system gives none.
HANDLE createClosingJob() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  return job;
}

// Starts the command suspended, with exactly the two handles inherited, on a
// console of its own without a window.
bool startSuspended(std::wstring commandLine, const WatchHandles& handles, PROCESS_INFORMATION* started,
                    std::string* reason) {
  HANDLE inherited[] = {handles.input, handles.log};
  SIZE_T size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
  std::string storage(size, '\0');
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(&storage[0]);
  if (!InitializeProcThreadAttributeList(attributes, 1, 0, &size)) {
    *reason = lastErrorText("InitializeProcThreadAttributeList");
    return false;
  }
  bool ok = UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                      sizeof inherited, nullptr, nullptr);
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  startup.StartupInfo.hStdInput = handles.input;
  startup.StartupInfo.hStdOutput = handles.log;
  startup.StartupInfo.hStdError = handles.log;
  startup.lpAttributeList = attributes;
  constexpr DWORD kFlags = EXTENDED_STARTUPINFO_PRESENT | CREATE_SUSPENDED | CREATE_NO_WINDOW;
  ok = ok && CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE, kFlags, nullptr, nullptr,
                            &startup.StartupInfo, started);
  if (!ok) *reason = lastErrorText("CreateProcessW");
  DeleteProcThreadAttributeList(attributes);
  return ok;
}

BOOL WINAPI ignoreConsoleEvent(DWORD) { return TRUE; }

// Ctrl+C to every process of the console of processId, to which this process
// attaches for the moment. This process ignores the event, also when it comes
// late, after it has left the console again: its handler stays.
bool sendControlC(DWORD processId, std::string* reason) {
  FreeConsole();  // a console of this process's own would keep it from attaching
  if (!AttachConsole(processId)) {
    *reason = lastErrorText("AttachConsole");
    return false;
  }
  SetConsoleCtrlHandler(ignoreConsoleEvent, TRUE);
  bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
  if (!sent) *reason = lastErrorText("GenerateConsoleCtrlEvent");
  FreeConsole();
  return sent;
}

}  // namespace

std::wstring hiddenWatchCommandLine(const HiddenWatchPaths& paths) {
  return quoted(paths.songlib) + L" --db " + quoted(paths.catalog) + L" watch --log " + quoted(paths.log);
}

HiddenWatch::~HiddenWatch() {
  if (process_ != nullptr) CloseHandle(process_);
  if (job_ != nullptr) CloseHandle(job_);  // ends the watch if it still runs
}

bool HiddenWatch::start(const HiddenWatchPaths& paths, std::string* reason) {
  WatchHandles handles;
  if (!openHandles(paths.log, &handles, reason)) return false;
  PROCESS_INFORMATION started{};
  if (!startSuspended(hiddenWatchCommandLine(paths), handles, &started, reason)) return false;
  // In the job before it runs a single instruction. A launcher that is itself in
  // a job the system does not let nest (before Windows 8) runs the watch outside
  // one; a stop still ends it.
  job_ = createClosingJob();
  if (job_ != nullptr) AssignProcessToJobObject(job_, started.hProcess);
  ResumeThread(started.hThread);
  CloseHandle(started.hThread);
  process_ = started.hProcess;
  processId_ = started.dwProcessId;
  return true;
}

DWORD HiddenWatch::exitCode() const {
  DWORD code = STILL_ACTIVE;
  if (process_ != nullptr) GetExitCodeProcess(process_, &code);
  return code;
}

bool HiddenWatch::stop(DWORD graceMs, std::string* reason) {
  if (process_ == nullptr || WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) return true;
  if (sendControlC(processId_, reason)) {
    if (WaitForSingleObject(process_, graceMs) == WAIT_OBJECT_0) return true;
    *reason = "it did not stop within " + std::to_string(graceMs) + " ms";
  }
  if (job_ != nullptr) TerminateJobObject(job_, 1);
  TerminateProcess(process_, 1);
  WaitForSingleObject(process_, 5000);
  return false;
}

}  // namespace shell
