#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

/// What a started program writes to its standard error, as the runners of every
/// system collect it: each complete line (without its CR LF or LF) goes to onLine
/// as it arrives, and the first kMostErrorOutput bytes are kept in *kept. Not
/// thread-safe; used by the thread that waits for the program.
class ErrorLines {
 public:
  /// onLine may be empty (no lines handed over); kept must outlive this.
  ErrorLines(const std::function<void(const std::string&)>& onLine, std::string* kept);

  /// Takes size bytes of output.
  void add(const char* data, std::size_t size);

  /// Hands over the last, unfinished line, if any.
  void finish();

 private:
  const std::function<void(const std::string&)>& onLine_;
  std::string* kept_;
  std::string pending_;
};

}  // namespace platform
