/*
 * Posts the start request in place of making a window, and writes error boxes to standard error,
 * text before caption.
 */
#include "shell/headless/headless_main_window.h"

#include <cstdio>

namespace shell {

bool HeadlessMainWindow::create(core::EventLog&) {
  loop_.post(platform::Request::kStart);
  return true;
}

void HeadlessMainWindow::showErrorBox(const std::string& text, const std::string& caption) {
  std::fprintf(stderr, "%s\n%s\n", text.c_str(), caption.c_str());
  std::fflush(stderr);
}

}  // namespace shell
