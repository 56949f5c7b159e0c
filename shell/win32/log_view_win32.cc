#include <algorithm>
#include <cstdio>
#include <string>

#include "shell/win32/main_window_win32.h"

namespace shell {
namespace {

// Most characters of one item: a longer line becomes several items.
constexpr std::size_t kMostItemCharacters = 511;

// Selects the last item and clears the selection at once: the list shows its end
// and no item stays selected.
void scrollToEnd(HWND listBox) {
  LRESULT count = SendMessageW(listBox, LB_GETCOUNT, 0, 0);
  if (count > 0) SendMessageW(listBox, LB_SETCURSEL, static_cast<WPARAM>(count - 1), 0);
  SendMessageW(listBox, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

// The text of a log line for the list box: the log holds UTF-8; a line that is
// not UTF-8 (bytes of another program in the system's code page) is read in that
// code page.
std::wstring wideText(const std::string& line) {
  if (line.empty()) return std::wstring();
  int size = static_cast<int>(line.size());
  UINT codePage = CP_UTF8;
  int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, line.data(), size, nullptr, 0);
  if (length == 0) {
    codePage = CP_ACP;
    length = MultiByteToWideChar(codePage, 0, line.data(), size, nullptr, 0);
  }
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, codePage == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0, line.data(), size, &wide[0], length);
  return wide;
}

// Adds the line as items of at most kMostItemCharacters characters each, never
// cutting a character that takes two UTF-16 units.
void addItems(HWND listBox, const std::string& line) {
  std::wstring wide = wideText(line);
  std::size_t start = 0;
  do {
    std::size_t length = std::min(kMostItemCharacters, wide.size() - start);
    if (start + length < wide.size() && length > 1 && IS_HIGH_SURROGATE(wide[start + length - 1])) --length;
    std::wstring item = wide.substr(start, length);
    SendMessageW(listBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
    start += length;
  } while (start < wide.size());
}

}  // namespace

void ListBoxSink::addLine(const std::string& line) {
  HWND box = listBox;
  if (box == nullptr) return;
  addItems(box, line);
  scrollToEnd(box);
}

void showLogWindow(MainWindowState& state) {
  // Before the reload: a line logged meanwhile reaches the list after the
  // reloaded ones, and the file only after the list (see logMessage).
  if (state.log != nullptr) state.log->setViewHidden(false);
  ShowWindow(state.mainWindow, SW_RESTORE);
  SetForegroundWindow(state.mainWindow);
  SendMessageW(state.logListBox, LB_RESETCONTENT, 0, 0);
  if (state.log == nullptr) return;
  // Text mode: each CR LF of the file reads as one line feed.
  std::FILE* file = std::fopen(state.log->filePath().c_str(), "r");
  if (file == nullptr) return;
  std::string line;
  char buffer[4096];
  while (std::fgets(buffer, sizeof buffer, file) != nullptr) {
    line += buffer;
    if (line.back() != '\n' && !std::feof(file)) continue;
    if (line.back() == '\n') line.pop_back();
    addItems(state.logListBox, line);
    line.clear();
  }
  std::fclose(file);
  scrollToEnd(state.logListBox);
}

}  // namespace shell
