#pragma once

#include <windows.h>
#include <shellapi.h>  // NOTIFYICONDATAA

namespace shell {

/// The tray icon's record in its first, 88-byte form, which every version of
/// the shell takes: owner window, icon 1, and when adding the callback message
/// WM_TRAYNOTIFY, the icon and the tip "sentrel". icon null: the record that
/// removes the icon (no flags).
NOTIFYICONDATAA trayIconRecord(HWND window, HICON icon);
/// Adds the icon to the tray; false when the shell refused.
bool addTrayIcon(HWND window, HICON icon);
/// Removes the icon from the tray.
void removeTrayIcon(HWND window);
/// The tray menu (menu 103) as it is shown: loaded afresh, its first item
/// "sentrel" the default (in bold). The caller destroys it; null when the
/// resource is missing.
HMENU loadTrayMenu(HINSTANCE instance);

}  // namespace shell
