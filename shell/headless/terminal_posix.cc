/*
 * Asks isatty about standard error; a failed query counts as no terminal.
 */
#include <unistd.h>  // isatty()

#include "shell/headless/terminal.h"

namespace shell {

bool standardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

}  // namespace shell
