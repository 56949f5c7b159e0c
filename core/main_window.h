#pragma once

#include <string>

namespace core {

class EventLog;

/// The watcher's main window as start-up and the stop protocol see it: a tray
/// icon and a hidden log view on a desktop, nothing but the event loop headless.
/// User-interface thread only.
class MainWindow {
 public:
  virtual ~MainWindow() = default;
  /// 0 when the window class is registered, 1 when it is not.
  virtual int registerMainWindowClass() = 0;
  /// Creates the hidden window (tray icon, log view as the log's sink) and posts
  /// the start request to the event loop. false when it cannot be created.
  virtual bool create(EventLog& log) = 0;
  /// Destroys the window: removes the tray icon and ends the event loop with 0.
  virtual void destroy() = 0;
  /// Shows a modal error box with no owner (standard error when headless).
  virtual void showErrorBox(const std::string& text, const std::string& caption) = 0;
};

}  // namespace core
