#include <sys/stat.h>  // fstat()
#include <unistd.h>    // STDERR_FILENO

#include <cstdio>
#include <cstdlib>

#include "shell/headless/journal.h"

namespace shell {

bool standardErrorIsJournal() {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) return false;
  unsigned long long device = 0, inode = 0;
  if (std::sscanf(stream, "%llu:%llu", &device, &inode) != 2) return false;
  // A child of the service inherits the variable with another standard error.
  struct stat status {};
  if (fstat(STDERR_FILENO, &status) != 0) return false;
  return status.st_dev == device && status.st_ino == inode;
}

}  // namespace shell
