/*
 * Makes, recognises and removes symbolic links with POSIX calls that act on the link itself.
 */
#include <sys/stat.h>  // lstat()
#include <unistd.h>    // symlink(), unlink()

#include "testing/directory_link.h"

namespace testing_support {

bool makeDirectoryLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}

bool isLink(const std::filesystem::path& path) {
  struct stat info {};
  // lstat() describes the link, where stat() would describe its target; a missing path counts as
  // no link.
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool removeLink(const std::filesystem::path& path) { return unlink(path.c_str()) == 0; }

}  // namespace testing_support
