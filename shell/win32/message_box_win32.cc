#include <windows.h>  // MessageBoxA()
// <windows.h> names MessageBoxA also MessageBox, which is the name of the box
// interface here.
#undef MessageBox

#include <cstdio>
#include <string>

#include "shell/generator_boxes.h"

namespace shell {
namespace {

// Real modal boxes with an OK button. The text also goes to standard error, so
// that the watcher that started the generator logs what the box says.
class Win32MessageBox : public core::MessageBox {
 public:
  void show(core::MessageIcon icon, const std::string& caption, const std::string& text) override {
    // Standard error is a text stream: it writes each line feed as CR LF itself.
    std::string lines;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      lines += text[i];
    }
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), lines.c_str());
    std::fflush(stderr);
    UINT style = MB_OK | (icon == core::MessageIcon::kError ? MB_ICONERROR : MB_ICONINFORMATION);
    MessageBoxA(nullptr, text.c_str(), caption.c_str(), style);
  }
};

}  // namespace

core::MessageBox& generatorMessageBox() {
  static Win32MessageBox boxes;
  return boxes;
}

}  // namespace shell
