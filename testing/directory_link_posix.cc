#include <unistd.h>  // symlink()

#include "testing/directory_link.h"

namespace testing_support {

bool makeDirectoryLink(const std::string& target, const std::string& link) {
  return symlink(target.c_str(), link.c_str()) == 0;
}

}  // namespace testing_support
