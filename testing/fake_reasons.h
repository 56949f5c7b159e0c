#pragma once

#include "platform/result.h"

namespace testing_support {

/// The failures the fakes answer with, in the words a POSIX system uses.
inline platform::Result fakeNotFound() {
  return platform::Result::failure(platform::Outcome::kNotFound, "No such file or directory");
}
inline platform::Result fakeDenied() {
  return platform::Result::failure(platform::Outcome::kFailed, "Permission denied");
}

}  // namespace testing_support
