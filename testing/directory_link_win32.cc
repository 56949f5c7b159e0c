#include <windows.h>  // CreateSymbolicLinkA(), GetFileAttributesA(), CreateProcessA()

#include <algorithm>

#include "testing/directory_link.h"

namespace testing_support {
namespace {

bool isReparsePoint(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Under Wine: the host's name of a Windows path, through Wine's own export.
bool unixNameOf(const std::string& path, std::string* name) {
  using Convert = char*(__cdecl*)(const wchar_t*);
  auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) return false;
  std::wstring wide(path.begin(), path.end());
  char* converted = convert(wide.c_str());
  if (converted == nullptr) return false;
  *name = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return true;
}

// Wine's CreateSymbolicLink makes nothing; the host's symbolic link, which Wine
// lists as a reparse point, is made by the host's ln, which Wine can start.
bool makeHostLink(std::string target, const std::string& link) {
  std::string hostLink;
  if (!unixNameOf(link, &hostLink)) return false;
  std::replace(target.begin(), target.end(), '\\', '/');
  if (target.size() > 1 && target[1] == ':' && !unixNameOf(target, &target)) return false;
  std::string command = "ln -s \"" + target + "\" \"" + hostLink + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA("Z:\\bin\\ln", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  WaitForSingleObject(process.hProcess, 10000);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return isReparsePoint(link);
}

}  // namespace

bool makeDirectoryLink(const std::string& target, const std::string& link) {
  DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (CreateSymbolicLinkA(link.c_str(), target.c_str(), flags) && isReparsePoint(link)) return true;
  return makeHostLink(target, link);
}

}  // namespace testing_support
