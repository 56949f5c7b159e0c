#pragma once

#include <windows.h>
#include <shellapi.h>  // NOTIFYICONDATAA

namespace shell {

struct MainWindowState;

/// The timer that tries again to add a tray icon the shell refused.
constexpr UINT_PTR kTrayRetryTimer = 1;
/// Milliseconds between two tries to add the tray icon while it is missing.
constexpr UINT kTrayRetryMs = 2000;

/// The tray icon's record in its first, 88-byte form, which every version of
/// the shell takes: owner window, icon 1, and when adding the callback message
/// WM_TRAYNOTIFY, the icon and the tip "sentrel". icon null: the record that
/// removes the icon (no flags).
NOTIFYICONDATAA trayIconRecord(HWND window, HICON icon);
/// Removes the icon from the tray.
void removeTrayIcon(HWND window);
/// The message the shell broadcasts to every top-level window when the taskbar
/// (re)starts, registered once; 0 when it cannot be registered.
UINT taskbarCreatedMessage();
/// Lets the taskbar's broadcast reach window when it runs with more rights
/// than the shell (an administrator's watcher).
void allowTaskbarCreated(HWND window);

/// Adds the watcher's icon to the tray. When the shell refuses (no taskbar yet,
/// or one too busy to answer), logs "[WinMain] Shell_NotifyIcon() failed to
/// initialize the tray icon!" and that the watcher runs on and tries again, and
/// starts kTrayRetryTimer. User-interface thread.
void showTrayIcon(MainWindowState& state, HWND window);
/// kTrayRetryTimer: one more try; once the icon is in, the timer ends and the
/// log says so.
void retryTrayIcon(MainWindowState& state, HWND window);
/// The taskbar has (re)started and every icon is gone: adds the icon again,
/// with the retries of showTrayIcon when the new taskbar refuses it.
void Main_OnTaskbarCreated(MainWindowState& state, HWND window);
/// The tray menu (menu 103) as it is shown: loaded afresh, its first item
/// "sentrel" the default (in bold). The caller destroys it; null when the
/// resource is missing.
HMENU loadTrayMenu(HINSTANCE instance);

}  // namespace shell
