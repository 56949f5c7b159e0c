#pragma once

#include <windows.h>  // FILETIME

#include <ctime>

namespace platform {

/// Seconds since 1970 (UTC) of a file time, cut to whole seconds.
std::time_t secondsOfFileTime(const FILETIME& time);
/// The file time of seconds since 1970 (UTC); false before 1601.
bool fileTimeOfSeconds(std::time_t seconds, FILETIME* time);

}  // namespace platform
