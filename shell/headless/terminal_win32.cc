#include <io.h>     // _isatty()
#include <stdio.h>  // _fileno()

#include "shell/headless/terminal.h"

namespace shell {

bool standardErrorIsTerminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace shell
