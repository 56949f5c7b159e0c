// songlib-watch: starts songlib watch on the catalog beside it without a console
// window, its log in songlib-watch.log beside the catalog, and ends it when
// asked (its hidden window's close request) or when the session ends. What the
// installer's "start with Windows" entry runs.

#include <windows.h>  // WinMain(), GetModuleFileNameW(), GetEnvironmentVariableW()

#include <string>

#include "shell/win32/watch_launcher_win32.h"

namespace {

// The folder of this program, ending with its separator; empty when unknown.
std::wstring programFolder() {
  std::wstring path(32768, L'\0');
  DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
  if (length == 0 || length >= path.size()) return L"";
  path.resize(length);
  return path.substr(0, path.find_last_of(L"\\/") + 1);
}

// SONGLIB_DB when it is set, as songlib itself reads it; else empty.
std::wstring catalogFromEnvironment() {
  std::wstring value(32768, L'\0');
  DWORD length = GetEnvironmentVariableW(L"SONGLIB_DB", &value[0], static_cast<DWORD>(value.size()));
  value.resize(length < value.size() ? length : 0);
  return value;
}

std::wstring folderOf(const std::wstring& path) {
  std::wstring::size_type end = path.find_last_of(L"\\/");
  return end == std::wstring::npos ? L"" : path.substr(0, end + 1);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  // The catalog songlib uses without --db: SONGLIB_DB, else songlib.db beside
  // the programs; the log beside it.
  shell::HiddenWatchPaths paths;
  std::wstring folder = programFolder();
  paths.songlib = folder + L"songlib.exe";
  paths.catalog = catalogFromEnvironment();
  if (paths.catalog.empty()) paths.catalog = folder + L"songlib.db";
  paths.log = folderOf(paths.catalog) + L"songlib-watch.log";
  return shell::runWatchLauncher(instance, paths);
}
