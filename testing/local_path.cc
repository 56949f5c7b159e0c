/*
 * Rewrites a by-value copy in place, so the caller's string stays unchanged.
 */
#include "testing/local_path.h"

#include "platform/paths.h"

namespace testing_support {

std::string localPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = platform::kPathSeparator;
  }
  return path;
}

}  // namespace testing_support
