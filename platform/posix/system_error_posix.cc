#include <cerrno>
#include <cstring>  // strerror_r()

#include "platform/system_error.h"

namespace platform {
namespace {

// strerror_r comes in two forms; each overload takes what one of them returns, so
// one of the two is always unused.
[[maybe_unused]] const char* errorTextOf(int /*rc*/, const char* buffer) { return buffer; }
[[maybe_unused]] const char* errorTextOf(const char* text, const char* /*buffer*/) { return text; }

}  // namespace

std::string systemErrorText(int code) {
  char buffer[256] = {};
  const char* text = errorTextOf(strerror_r(code, buffer, sizeof buffer), buffer);
  if (text == nullptr || *text == '\0') return "error " + std::to_string(code);
  return text;
}

Result systemErrorResult(int code) {
  Outcome outcome = code == ENOENT || code == ENOTDIR ? Outcome::kNotFound : Outcome::kFailed;
  return Result::failure(outcome, systemErrorText(code));
}

}  // namespace platform
