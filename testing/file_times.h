#pragma once

#include <ctime>
#include <string>

namespace testing_support {

/// Sets the last-access time of the file at path to seconds since 1970 (UTC),
/// leaving its other times alone and without opening it for reading (which
/// would count as an access). false when the system refused.
bool setLastAccessTime(const std::string& path, std::time_t seconds);

}  // namespace testing_support
