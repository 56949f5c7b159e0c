#include <windows.h>  // CreateSymbolicLinkA(), GetFileAttributesW(), RemoveDirectoryW(), CreateProcessA()

#include <algorithm>

#include "testing/directory_link.h"

namespace testing_support {
namespace {

bool isReparsePoint(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Under Wine: the host's name of a Windows path, through Wine's own export.
bool unixNameOf(const std::wstring& path, std::string* name) {
  using Convert = char*(__cdecl*)(const wchar_t*);
  auto convert = reinterpret_cast<Convert>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (convert == nullptr) return false;
  char* converted = convert(path.c_str());
  if (converted == nullptr) return false;
  *name = converted;
  HeapFree(GetProcessHeap(), 0, converted);
  return true;
}

// Runs a program of the host (under Wine) with the given command line. Wine
// cannot wait for a host process: the caller waits for its effect.
bool runHostProgram(const char* program, std::string command) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(program, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// true once isReparsePoint(path) answers want, within ten seconds.
bool becomes(const std::wstring& path, bool want) {
  for (int i = 0; i < 1000; ++i) {
    if (isReparsePoint(path) == want) return true;
    Sleep(10);
  }
  return false;
}

// Wine's CreateSymbolicLink makes nothing, and its RemoveDirectory takes a
// host's link for its folder; the host's ln and rm, which Wine can start, make
// and remove the host's symbolic link, which Wine lists as a reparse point.
bool makeHostLink(std::string target, const std::string& link) {
  std::string hostLink;
  std::wstring wideLink = std::filesystem::path(link).wstring();
  if (!unixNameOf(wideLink, &hostLink)) return false;
  std::replace(target.begin(), target.end(), '\\', '/');
  if (target.size() > 1 && target[1] == ':' && !unixNameOf(std::filesystem::path(target).wstring(), &target)) {
    return false;
  }
  return runHostProgram("Z:\\bin\\ln", "ln -s \"" + target + "\" \"" + hostLink + "\"") && becomes(wideLink, true);
}

}  // namespace

bool makeDirectoryLink(const std::string& target, const std::string& link) {
  DWORD flags = SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  if (CreateSymbolicLinkA(link.c_str(), target.c_str(), flags) && isReparsePoint(std::filesystem::path(link).wstring())) {
    return true;
  }
  return makeHostLink(target, link);
}

bool isLink(const std::filesystem::path& path) { return isReparsePoint(path.wstring()); }

bool removeLink(const std::filesystem::path& path) {
  if (!isReparsePoint(path.wstring())) return true;
  if (RemoveDirectoryW(path.c_str()) || DeleteFileW(path.c_str())) return !isReparsePoint(path.wstring());
  std::string hostLink;
  return unixNameOf(path.wstring(), &hostLink) && runHostProgram("Z:\\bin\\rm", "rm -f \"" + hostLink + "\"") &&
         becomes(path.wstring(), false);
}

}  // namespace testing_support
