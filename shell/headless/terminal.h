#pragma once

namespace shell {

/// true when the program's standard error is a terminal (where a progress bar
/// that redraws its line belongs).
bool standardErrorIsTerminal();

/// The width in columns of the terminal of standard error, asked anew at every
/// call (it may be resized); 0 when it is no terminal or its width is unknown.
int standardErrorColumns();

}  // namespace shell
