#pragma once

#include <string>
#include <vector>

#include "core/main_window.h"
#include "testing/fake_event_loop.h"

namespace testing_support {

/// A main window as plain data: registration and creation succeed or fail as
/// set; creating it posts the start request to the loop, destroying it ends the
/// loop with 0. Records the boxes shown ("caption: text") and the destructions.
struct FakeMainWindow : core::MainWindow {
  explicit FakeMainWindow(FakeEventLoop& loop) : loop(loop) {}
  int registerMainWindowClass() override { return registerResult; }
  bool create(core::EventLog&) override {
    if (createResult) loop.post(platform::Request::kStart);
    return createResult;
  }
  void destroy() override {
    ++destroyed;
    loop.quit(0);
  }
  void showErrorBox(const std::string& text, const std::string& caption) override {
    boxes.push_back(caption + ": " + text);
  }

  FakeEventLoop& loop;
  int registerResult = 0;
  bool createResult = true;
  int destroyed = 0;
  std::vector<std::string> boxes;
};

}  // namespace testing_support
