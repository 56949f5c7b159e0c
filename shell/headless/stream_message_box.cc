/*
 * Turns a message box into text on a stream, flushed at once so that it shows even if the program
 * ends soon after.
 */
#include "shell/headless/stream_message_box.h"

namespace shell {

std::string streamBoxText(const std::string& caption, const std::string& text) {
  std::string line = caption + ": ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR is dropped just when an LF follows; a lone one stays, also at the end.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    line += text[i];
  }
  return line + "\n";
}

void StreamMessageBox::show(core::MessageIcon, const std::string& caption, const std::string& text) {
  out_ << streamBoxText(caption, text) << std::flush;
}

}  // namespace shell
