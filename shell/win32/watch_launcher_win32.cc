#include <windows.h>  // RegisterClassW(), CreateWindowExW(), MsgWaitForMultipleObjects()

#include <cstdio>

#include "platform/system_error.h"
#include "shell/win32/watch_launcher_win32.h"

namespace shell {

const wchar_t kWatchLauncherClass[] = L"songlib watch";

namespace {

// What the hidden window's handler reaches.
struct LauncherState {
  HiddenWatch* watch = nullptr;
  const HiddenWatchPaths* paths = nullptr;
};

void stopWatch(const LauncherState& state) {
  std::string reason;
  if (!state.watch->stop(kWatchStopGraceMs, &reason)) {
    appendLauncherLine(state.paths->log, "the watch could not stop in order (" + reason + ") and was ended");
  }
}

LRESULT CALLBACK launcherWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* state = reinterpret_cast<LauncherState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_CLOSE:
      stopWatch(*state);
      DestroyWindow(window);
      return 0;
    case WM_QUERYENDSESSION:
      return TRUE;
    case WM_ENDSESSION:
      // The session ends once this returns: the watch stops in order first.
      if (wParam) stopWatch(*state);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

// The hidden window (never shown, but a top-level window, which FindWindow
// finds; a message-only window it would not).
HWND createLauncherWindow(HINSTANCE instance, LauncherState* state) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = launcherWindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kWatchLauncherClass;
  RegisterClassW(&windowClass);
  return CreateWindowExW(0, kWatchLauncherClass, L"songlib watch", WS_OVERLAPPED, 0, 0, 0, 0, nullptr, nullptr,
                         instance, state);
}

// Serves the window's messages until handle is signalled (true) or the window
// is gone, or the wait fails (false).
bool serveUntil(HANDLE handle) {
  for (;;) {
    DWORD woken = MsgWaitForMultipleObjects(1, &handle, FALSE, INFINITE, QS_ALLINPUT);
    if (woken == WAIT_OBJECT_0) return true;
    if (woken != WAIT_OBJECT_0 + 1) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) return false;
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
}

bool fileExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring folderOf(const std::wstring& path) {
  std::wstring::size_type end = path.find_last_of(L"\\/");
  return end == std::wstring::npos ? L"." : path.substr(0, end + 1);
}

std::string utf8From(const std::wstring& text) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                 nullptr);
  std::string utf8(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
  if (size > 0) {
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &utf8[0], size, nullptr, nullptr);
  }
  return utf8;
}

// Until the catalog exists, serving the window meanwhile: songlib root add
// makes it, after which the watch can follow it. False when the window was
// closed first, or the catalog's folder cannot be followed (the log says why).
bool waitForCatalog(const HiddenWatchPaths& paths) {
  if (fileExists(paths.catalog)) return true;
  const std::wstring folder = folderOf(paths.catalog);
  HANDLE change = FindFirstChangeNotificationW(folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
  if (change == INVALID_HANDLE_VALUE) {
    appendLauncherLine(paths.log, "there is no library at " + utf8From(paths.catalog) + " and its folder cannot be followed (" +
                                      platform::systemErrorText(static_cast<int>(GetLastError())) +
                                      "): make it with songlib root add FOLDER SHARE, then start songlib-watch.exe again");
    return false;
  }
  appendLauncherLine(paths.log, "waiting for the library " + utf8From(paths.catalog) +
                                    ": the watch starts once songlib root add FOLDER SHARE has made it");
  bool made = true;
  while (made && !fileExists(paths.catalog)) {
    made = serveUntil(change) && FindNextChangeNotification(change);
  }
  FindCloseChangeNotification(change);
  return made;
}

}  // namespace

void appendLauncherLine(const std::wstring& log, const std::string& text) {
  HANDLE file = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay, now.wHour,
                now.wMinute, now.wSecond);
  std::string line = stamp + ("songlib-watch: " + text + "\n");
  DWORD written = 0;
  WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(file);
}

int runWatchLauncher(HINSTANCE instance, const HiddenWatchPaths& paths) {
  HiddenWatch watch;
  LauncherState state{&watch, &paths};
  HWND window = createLauncherWindow(instance, &state);
  if (!waitForCatalog(paths)) {
    bool closed = window != nullptr && !IsWindow(window);  // asked to end before there was a library
    return closed ? 0 : 1;
  }
  std::string reason;
  if (!watch.start(paths, &reason)) {
    appendLauncherLine(paths.log, utf8From(paths.songlib) + " could not be started (" + reason +
                                      "); install sentrel again to restore it");
    if (window != nullptr && IsWindow(window)) DestroyWindow(window);
    return 1;
  }
  serveUntil(watch.process());
  // The window is the installer's way to end the watch: it goes with the watch.
  if (window != nullptr && IsWindow(window)) DestroyWindow(window);
  return static_cast<int>(watch.exitCode());
}

}  // namespace shell
