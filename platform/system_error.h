#pragma once

#include <string>

#include "platform/result.h"

namespace platform {

/// The system's own text for error code code (errno on POSIX, GetLastError() on
/// Windows), on one line. Any thread.
std::string systemErrorText(int code);

/// A failed Result for error code code: kNotFound when the code says that a file
/// or a directory on its path does not exist, kFailed otherwise; the reason is
/// systemErrorText(code). Any thread.
Result systemErrorResult(int code);

}  // namespace platform
