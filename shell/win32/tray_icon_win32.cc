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

}  // namespace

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

bool addTrayIcon(HWND window, HICON icon) {
  NOTIFYICONDATAA record = trayIconRecord(window, icon);
  return Shell_NotifyIconA(NIM_ADD, &record) != 0;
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
