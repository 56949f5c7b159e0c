#include "shell/headless/journal.h"

namespace shell {

// There is no systemd journal on Windows.
bool standardErrorIsJournal() { return false; }

}  // namespace shell
