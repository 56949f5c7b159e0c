#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace songlib {

/// The text of a progress bar after elapsedMs: "[####    ] 120/400 files,
/// 35.2/s, 0:08 left". The rate and the time left appear once a second has
/// passed and something is done. columns: the width of the terminal (0:
/// unknown); the line then holds at most columns - 1 characters, so that
/// redrawing it never wraps: the bar narrows, then goes, then the text is cut.
std::string progressLine(std::size_t done, std::size_t total, std::uint32_t elapsedMs, const char* unit,
                         int columns = 0);

}  // namespace songlib
