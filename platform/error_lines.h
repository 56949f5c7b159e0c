#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace platform {

/// Most characters of one line of a program's standard error that are handed
/// over; the rest of a longer line is left out, and said to be.
constexpr std::size_t kMostErrorLineCharacters = 1000;

/// What a started program writes to its standard error, as the runners of every
/// system collect it: each complete line (without its CR LF or LF) goes to onLine
/// as it arrives, cut at kMostErrorLineCharacters with " ... (N more characters
/// left out)" behind, and the first kMostErrorOutput bytes are kept in *kept.
/// Memory stays bounded whatever the program writes. Not thread-safe; used by
/// the thread that waits for the program.
class ErrorLines {
 public:
  /// onLine may be empty (no lines handed over); kept must outlive this.
  ErrorLines(const std::function<void(const std::string&)>& onLine, std::string* kept);

  /// Takes size bytes of output.
  void add(const char* data, std::size_t size);

  /// Hands over the last, unfinished line, if any.
  void finish();

 private:
  // Adds n bytes of the line under way, as many as fit.
  void addToLine(const char* data, std::size_t n);
  void handOver();

  const std::function<void(const std::string&)>& onLine_;
  std::string* kept_;
  std::string pending_;
  std::size_t leftOut_ = 0;    // bytes of the line under way that did not fit
  bool endsWithCr_ = false;    // the last byte of the line under way is a CR
};

}  // namespace platform
