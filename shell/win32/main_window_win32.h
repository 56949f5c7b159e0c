#pragma once

#include <windows.h>  // HWND, HINSTANCE, HFONT, LRESULT

#include <functional>
#include <string>

#include "core/event_log.h"
#include "core/main_window.h"
#include "platform/event_loop.h"

namespace shell {

/// The tray icon's callback message.
constexpr UINT WM_TRAYNOTIFY = WM_USER + 1;
/// The start request: starts the monitoring thread.
constexpr UINT WM_STARTMONITORING = WM_APP + 1;
/// WM_DPICHANGED: the window is now on a monitor of another DPI (Windows 8.1 and
/// later, whose headers name it).
constexpr UINT kDpiChangedMessage = 0x02E0;
/// The main window's class, by which a second watcher finds the first.
extern const char kMainWindowClass[];
/// The main window's title.
extern const char kMainWindowTitle[];

/// The log view's list box as the log's sink: a line from any thread is handed
/// to the user-interface thread with SendMessage, which returns once that thread
/// has added it.
class ListBoxSink : public core::LogSink {
 public:
  void addLine(const std::string& line) override;
  /// The list box; null before the main window exists.
  HWND listBox = nullptr;
};

/// What the main window's handlers share: one per program, user-interface thread
/// only (the sink excepted).
struct MainWindowState {
  HINSTANCE instance = nullptr;
  HWND mainWindow = nullptr;
  HWND logListBox = nullptr;
  HFONT logFont = nullptr;
  /// The tray icon's image, loaded once at the small-icon size.
  HICON trayIcon = nullptr;
  /// true while the tray icon is missing and kTrayRetryTimer runs.
  bool trayIconRetrying = false;
  core::EventLog* log = nullptr;
  ListBoxSink sink;
  /// Serves the start and the close request while the message loop runs.
  std::function<void(platform::Request)> onRequest;
};

/// Registers the class "sentrel": 0 when registered, 1 when not.
int registerMainWindowClass(MainWindowState& state);
/// The class's window procedure.
LRESULT CALLBACK mainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

/// Adds the tray icon (or starts trying again, see showTrayIcon), makes the
/// list box and its font, posts the start request; returns 1.
BOOL Main_OnCreate(MainWindowState& state, HWND window, const CREATESTRUCTA* create);
/// Removes the tray icon and posts the quit message with code 0.
void Main_OnDestroy(MainWindowState& state, HWND window);
/// Minimised: hides the log view and empties it. Always: the list box fills the
/// client area.
void Main_OnSize(MainWindowState& state, HWND window, UINT sizeState, int width, int height);
/// On a monitor of another DPI: the log font made anew for it, and the window
/// where the system suggests, at the size that keeps its look.
void Main_OnDpiChanged(MainWindowState& state, HWND window, int dpi, const RECT* suggested);
/// File > Exit posts the close request; other commands do nothing.
void Main_OnCommand(MainWindowState& state, HWND window, int command, HWND control, UINT notification);
/// Left click: shows the log view; right click: the tray menu. Returns 1.
LRESULT Main_OnTrayNotify(MainWindowState& state, HWND window, UINT iconId, UINT mouseMessage);
/// Shows the main window and reloads the log view from the log file.
void showLogWindow(MainWindowState& state);

/// The watcher's main window on the Windows desktop: hidden, with a tray icon
/// and a log view.
class Win32MainWindow : public core::MainWindow {
 public:
  explicit Win32MainWindow(MainWindowState& state) : state_(state) {}

  int registerMainWindowClass() override { return shell::registerMainWindowClass(state_); }
  bool create(core::EventLog& log) override;
  void destroy() override;
  void showErrorBox(const std::string& text, const std::string& caption) override;

 private:
  MainWindowState& state_;
};

/// The Win32 message loop as the watcher's event loop: the start request is
/// WM_STARTMONITORING and the close request WM_CLOSE, both posted to the main
/// window; quit posts the quit message.
class Win32MessageLoop : public platform::EventLoop {
 public:
  explicit Win32MessageLoop(MainWindowState& state) : state_(state) {}

  /// Does nothing before the main window exists.
  void post(platform::Request request) override;
  int run(const std::function<void(platform::Request)>& handler) override;
  void quit(int code) override { PostQuitMessage(code); }

 private:
  MainWindowState& state_;
};

/// true when a watcher's main window exists on this desktop, hidden or not.
bool anotherWatcherRuns();

}  // namespace shell
