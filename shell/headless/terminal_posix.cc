#include <sys/ioctl.h>  // ioctl(), TIOCGWINSZ
#include <unistd.h>     // isatty()

#include "shell/headless/terminal.h"

namespace shell {

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int standardErrorColumns() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

}  // namespace shell
