#pragma once

#include <string>

namespace testing_support {

/// path with each '/' written as the platform's separator, so that one text in a
/// test names the same place on every system: "/base/Kitchen" is
/// "\base\Kitchen" on Windows.
std::string localPath(std::string path);

}  // namespace testing_support
