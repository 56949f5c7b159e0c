#pragma once

#include <ctime>

namespace platform {

/// Converts seconds since 1970 into the local calendar time, with the
/// daylight-saving rule of that date. false when the value has no local form.
/// Thread-safe.
bool toLocalTime(std::time_t seconds, std::tm* local);

/// Converts a file's time, in seconds since 1970, into the local calendar time
/// as the system converts file times: on Windows with the offset from UTC in
/// force now (daylight saving included, whatever the file's date), elsewhere as
/// toLocalTime. false when the value has no local form. Thread-safe.
bool fileTimeToLocalTime(std::time_t seconds, std::tm* local);

}  // namespace platform
