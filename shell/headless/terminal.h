#pragma once

namespace shell {

/// true when the program's standard error is a terminal (where a progress bar
/// that redraws its line belongs).
bool standardErrorIsTerminal();

}  // namespace shell
