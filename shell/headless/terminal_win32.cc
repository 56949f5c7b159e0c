#include <io.h>     // _isatty()
#include <stdio.h>  // _fileno()
#include <windows.h>  // GetStdHandle(), GetConsoleScreenBufferInfo()

#include "shell/headless/terminal.h"

namespace shell {

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

int standardErrorColumns() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info)) return 0;
  return info.srWindow.Right - info.srWindow.Left + 1;
}

}  // namespace shell
