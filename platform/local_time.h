#pragma once

#include <ctime>

namespace platform {

/// Converts seconds since 1970 into the local calendar time, with the
/// daylight-saving rule of that date. false when the value has no local form.
/// Thread-safe.
bool toLocalTime(std::time_t seconds, std::tm* local);

}  // namespace platform
