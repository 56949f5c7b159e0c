#include "shell/win32/tray_icon_win32.h"

#include <cstring>

#include "shell/win32/main_window_win32.h"
#include "shell/win32/resources.h"

namespace shell {
namespace {

constexpr UINT kTrayIconId = 1;
constexpr char kTrayTip[] = "sentrel";

// Shows the tray menu at the cursor and returns the chosen command, 0 when the
// menu was dismissed.
UINT trackTrayMenu(MainWindowState& state, HWND window) {
  POINT cursor{};
  GetCursorPos(&cursor);
  HMENU menu = loadTrayMenu(state.instance);
  if (menu == nullptr) return 0;
  HMENU popup = GetSubMenu(menu, 0);
  // Without the foreground the menu would not close when the user clicks elsewhere.
  SetForegroundWindow(window);
  UINT choice = static_cast<UINT>(
      TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr));
  DestroyMenu(menu);
  return choice;
}

// Puts the icon into the tray: added, or, where the shell already holds it (a
// try that timed out but went through, a taskbar that announced itself again),
// brought up to date. false when the shell took neither.
bool putTrayIcon(HWND window, HICON icon) {
  NOTIFYICONDATAA record = trayIconRecord(window, icon);
  return Shell_NotifyIconA(NIM_ADD, &record) != 0 || Shell_NotifyIconA(NIM_MODIFY, &record) != 0;
}

void logLine(MainWindowState& state, const char* line, core::LogPriority priority = core::LogPriority::kInfo) {
  if (state.log != nullptr) state.log->log(priority, "%s", line);
}

// The icon is missing: a try every kTrayRetryMs until the shell takes it.
void startRetrying(MainWindowState& state, HWND window) {
  if (state.trayIconRetrying) return;
  state.trayIconRetrying = SetTimer(window, kTrayRetryTimer, kTrayRetryMs, nullptr) != 0;
  logLine(state, state.trayIconRetrying
                     ? "[WinMain] sentrel runs on without its tray icon and adds it as soon as the taskbar takes it "
                       "(tried every 2 seconds and whenever the taskbar starts)"
                     : "[WinMain] sentrel runs on without its tray icon and adds it when the taskbar next starts");
}

}  // namespace

UINT taskbarCreatedMessage() {
  static const UINT message = RegisterWindowMessageA("TaskbarCreated");
  return message;
}

void allowTaskbarCreated(HWND window) {
  UINT message = taskbarCreatedMessage();
  if (message != 0) ChangeWindowMessageFilterEx(window, message, MSGFLT_ALLOW, nullptr);
}

void showTrayIcon(MainWindowState& state, HWND window) {
  if (putTrayIcon(window, state.trayIcon)) return;
  logLine(state, "[WinMain] Shell_NotifyIcon() failed to initialize the tray icon!", core::LogPriority::kWarning);
  startRetrying(state, window);
}

void retryTrayIcon(MainWindowState& state, HWND window) {
  if (!putTrayIcon(window, state.trayIcon)) return;
  KillTimer(window, kTrayRetryTimer);
  state.trayIconRetrying = false;
  logLine(state, "[WinMain] The tray icon is in the taskbar now");
}

void Main_OnTaskbarCreated(MainWindowState& state, HWND window) {
  logLine(state, "[Main_OnTaskbarCreated] The taskbar has started: adding the tray icon again");
  if (state.trayIconRetrying) {
    retryTrayIcon(state, window);
  } else {
    showTrayIcon(state, window);
  }
}

HMENU loadTrayMenu(HINSTANCE instance) {
  HMENU menu = LoadMenuA(instance, MAKEINTRESOURCEA(IDM_TRAY));
  if (menu == nullptr) return nullptr;
  MENUITEMINFOA item{};
  item.cbSize = sizeof item;
  item.fMask = MIIM_STATE;
  item.fState = MFS_DEFAULT;
  SetMenuItemInfoA(menu, ID_TRAY_SHOWLOG, FALSE, &item);
  return menu;
}

NOTIFYICONDATAA trayIconRecord(HWND window, HICON icon) {
  NOTIFYICONDATAA record{};
  record.cbSize = NOTIFYICONDATAA_V1_SIZE;
  record.hWnd = window;
  record.uID = kTrayIconId;
  if (icon != nullptr) {
    record.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    record.uCallbackMessage = WM_TRAYNOTIFY;
    record.hIcon = icon;
    std::strncpy(record.szTip, kTrayTip, sizeof record.szTip - 1);
  }
  return record;
}

void removeTrayIcon(HWND window) {
  NOTIFYICONDATAA record = trayIconRecord(window, nullptr);
  Shell_NotifyIconA(NIM_DELETE, &record);
}

LRESULT Main_OnTrayNotify(MainWindowState& state, HWND window, UINT, UINT mouseMessage) {
  if (mouseMessage == WM_LBUTTONUP) {
    showLogWindow(state);
  } else if (mouseMessage == WM_RBUTTONUP) {
    UINT choice = trackTrayMenu(state, window);
    if (choice == ID_TRAY_SHOWLOG) showLogWindow(state);
    if (choice == ID_TRAY_EXIT) PostMessageA(window, WM_CLOSE, 0, 0);
    // "Get AT Status" and a dismissed menu do nothing.
  }
  return 1;
}

}  // namespace shell
