#pragma once

#include "core/main_window.h"
#include "platform/event_loop.h"

namespace shell {

/// The watcher's main window where there is no desktop: no tray icon and no log
/// view (the log file is the only sink), error boxes on standard error.
class HeadlessMainWindow : public core::MainWindow {
 public:
  explicit HeadlessMainWindow(platform::EventLoop& loop) : loop_(loop) {}

  int registerMainWindowClass() override { return 0; }
  bool create(core::EventLog& log) override;
  void destroy() override { loop_.quit(0); }
  void showErrorBox(const std::string& text, const std::string& caption) override;

 private:
  platform::EventLoop& loop_;
};

}  // namespace shell
