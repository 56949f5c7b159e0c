#pragma once

#include <string>

namespace testing_support {

/// Makes link a symbolic link to the folder target (as written: relative to the
/// link's folder, or absolute). false when the system made none.
bool makeDirectoryLink(const std::string& target, const std::string& link);

}  // namespace testing_support
