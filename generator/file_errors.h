#pragma once

#include <cstdint>

namespace generator {

/// Error numbers of the generator's own file operations; the description beside
/// them is the system's reason.
constexpr std::int32_t kErrorCannotOpenFile = 53;
constexpr std::int32_t kErrorCannotReadFile = 57;
constexpr std::int32_t kErrorPastEndOfFile = 62;
constexpr std::int32_t kErrorCannotWriteFile = 75;

}  // namespace generator
