#include "shell/headless/headless_main_window.h"

#include "shell/headless/journal.h"

namespace shell {

bool HeadlessMainWindow::create(core::EventLog&) {
  loop_.post(platform::Request::kStart);
  return true;
}

void HeadlessMainWindow::showErrorBox(const std::string& text, const std::string& caption) {
  // Every box of the watcher tells why it cannot run.
  writeStandardError(core::LogPriority::kError, text + "\n" + caption + "\n");
}

}  // namespace shell
