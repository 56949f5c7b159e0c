#pragma once

#include <ctime>
#include <string>

namespace core {

/// The local time as the fixed 24-character text "Www Mmm DD hh:mm:ss YYYY"
/// followed by a line feed: English three-letter weekday and month, the day as two
/// digits with a leading zero, single blanks between the parts.
std::string formatLocalTime(const std::tm& local);

}  // namespace core
