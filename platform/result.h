#pragma once

#include <string>

namespace platform {

/// How a file or process operation ended.
enum class Outcome {
  kOk,        ///< done
  kNotFound,  ///< the file, or a directory on its path, does not exist
  kFailed,    ///< the system refused or failed for another reason
};

/// The answer of a file or process operation: its outcome and, when it failed,
/// the system's reason in its own words (such as "Permission denied"), never
/// empty then. Tests as true when the operation was done.
struct Result {
  Outcome outcome = Outcome::kOk;
  std::string reason;

  bool ok() const { return outcome == Outcome::kOk; }
  explicit operator bool() const { return ok(); }

  static Result success() { return Result{}; }
  static Result failure(Outcome outcome, std::string reason) { return Result{outcome, std::move(reason)}; }
};

}  // namespace platform
