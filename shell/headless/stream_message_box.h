#pragma once

#include <ostream>
#include <string>

#include "core/message_box.h"

namespace shell {

/// The generator's boxes without a desktop: each box becomes its caption, a
/// colon and its text on a stream (standard error), with CR LF written as line
/// feeds. Never waits for anyone.
class StreamMessageBox : public core::MessageBox {
 public:
  explicit StreamMessageBox(std::ostream& out) : out_(out) {}
  void show(core::MessageIcon icon, const std::string& caption, const std::string& text) override;

 private:
  std::ostream& out_;
};

/// The box text as it is written: "caption: text" with CR LF as LF, ending with
/// a line feed.
std::string streamBoxText(const std::string& caption, const std::string& text);

}  // namespace shell
