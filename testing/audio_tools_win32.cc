#include <windows.h>  // CreateProcessW(), GetProcAddress(), Sleep()

#include <cctype>
#include <fstream>

#include "testing/audio_tools.h"

namespace testing_support {
namespace {

// Under Wine a Windows program can start the host's programs, but it gets no
// handle to wait on and no exit code. So the tool runs in the host's shell, which
// writes the tool's exit code into a file that this side waits for.

using UnixFileName = char*(CDECL*)(const wchar_t*);
using DosFileName = wchar_t*(CDECL*)(const char*);

std::wstring wide(const std::string& utf8) {
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
  std::wstring text(size > 0 ? static_cast<std::size_t>(size) : 1, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, &text[0], size);
  text.resize(text.size() - 1);
  return text;
}

// A function Wine adds to kernel32, or null on Windows itself.
template <typename Function>
Function wineFunction(const char* name) {
  FARPROC function = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), name);
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(function));
}

// The host's name of a local file (whose folder exists); empty when not running
// under Wine.
std::string hostPath(const std::wstring& local) {
  auto convert = wineFunction<UnixFileName>("wine_get_unix_file_name");
  if (convert == nullptr) return std::string();
  char* name = convert(local.c_str());
  if (name == nullptr) return std::string();
  std::string result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

std::wstring localPath(const std::string& host) {
  auto convert = wineFunction<DosFileName>("wine_get_dos_file_name");
  if (convert == nullptr) return std::wstring();
  wchar_t* name = convert(host.c_str());
  if (name == nullptr) return std::wstring();
  std::wstring result = name;
  HeapFree(GetProcessHeap(), 0, name);
  return result;
}

bool isLocalPath(const std::string& arg) {
  return arg.size() > 2 && std::isalpha(static_cast<unsigned char>(arg[0])) && arg[1] == ':' &&
         (arg[2] == '\\' || arg[2] == '/');
}

std::string shellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// One argument of a Windows command line, as the receiving side splits it.
std::wstring commandLineQuoted(const std::wstring& arg) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, L'\\');
  return quoted + L"\"";
}

bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

bool runAudioTool(const std::string& program, const std::vector<std::string>& args) {
  static unsigned runs = 0;  // tests make their files on one thread
  wchar_t temp[MAX_PATH];
  if (GetTempPathW(MAX_PATH, temp) == 0) return false;
  std::wstring status = std::wstring(temp) + L"audio-tool-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(++runs) + L".status";
  std::string hostStatus = hostPath(status);
  std::wstring shell = localPath("/bin/sh");
  if (hostStatus.empty() || shell.empty()) return false;

  std::string script = shellQuoted(program);
  for (const std::string& arg : args) script += " " + shellQuoted(isLocalPath(arg) ? hostPath(wide(arg)) : arg);
  script += " >/dev/null 2>&1; echo $? >" + shellQuoted(hostStatus + ".new") + " && mv " +
            shellQuoted(hostStatus + ".new") + " " + shellQuoted(hostStatus);
  std::wstring commandLine = L"sh -c " + commandLineQuoted(wide(script));

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(shell.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  for (int waited = 0; !fileExists(status); waited += 10) {
    if (waited > 120000) return false;
    Sleep(10);
  }
  std::ifstream in(status.c_str());
  int code = -1;
  in >> code;
  in.close();
  DeleteFileW(status.c_str());
  return code == 0;
}

}  // namespace testing_support
