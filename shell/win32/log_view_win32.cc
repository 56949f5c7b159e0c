#include <cstdio>
#include <cstring>

#include "shell/win32/main_window_win32.h"

namespace shell {
namespace {

// Most characters of one read of the log file: a longer line becomes several
// items.
constexpr int kMostReadCharacters = 511;

// Selects the last item and clears the selection at once: the list shows its end
// and no item stays selected.
void scrollToEnd(HWND listBox) {
  LRESULT count = SendMessageA(listBox, LB_GETCOUNT, 0, 0);
  if (count > 0) SendMessageA(listBox, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
  SendMessageA(listBox, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

}  // namespace

void ListBoxSink::addLine(const std::string& line) {
  HWND box = listBox;
  if (box == nullptr) return;
  SendMessageA(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
  scrollToEnd(box);
}

void showLogWindow(MainWindowState& state) {
  // Before the reload: a line logged meanwhile reaches the list after the
  // reloaded ones, and the file only after the list (see logMessage).
  if (state.log != nullptr) state.log->setViewHidden(false);
  ShowWindow(state.mainWindow, SW_RESTORE);
  SetForegroundWindow(state.mainWindow);
  SendMessageA(state.logListBox, LB_RESETCONTENT, 0, 0);
  if (state.log == nullptr) return;
  // Text mode: each CR LF of the file reads as one line feed.
  std::FILE* file = std::fopen(state.log->filePath().c_str(), "r");
  if (file == nullptr) return;
  char line[kMostReadCharacters + 1];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    std::size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[length - 1] = '\0';
    SendMessageA(state.logListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
  }
  std::fclose(file);
  scrollToEnd(state.logListBox);
}

}  // namespace shell
