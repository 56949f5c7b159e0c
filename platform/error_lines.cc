#include "platform/error_lines.h"

#include <algorithm>
#include <cstring>

#include "platform/process.h"

namespace platform {

// onLine is held by reference, so it too must outlive this object.
ErrorLines::ErrorLines(const std::function<void(const std::string&)>& onLine, std::string* kept)
    : onLine_(onLine), kept_(kept) {}

void ErrorLines::add(const char* data, std::size_t size) {
  std::size_t room = kMostErrorOutput - kept_->size();
  kept_->append(data, std::min(size, room));
  const char* end = data + size;
  while (data < end) {
    const char* lineEnd = static_cast<const char*>(std::memchr(data, '\n', static_cast<std::size_t>(end - data)));
    addToLine(data, static_cast<std::size_t>((lineEnd != nullptr ? lineEnd : end) - data));
    if (lineEnd == nullptr) return;
    // The CR of a CR LF line end is no part of the line.
    if (endsWithCr_) {
      if (leftOut_ > 0) {
        --leftOut_;
      } else {
        pending_.pop_back();
      }
    }
    handOver();
    data = lineEnd + 1;
  }
}

void ErrorLines::addToLine(const char* data, std::size_t n) {
  if (n == 0) return;
  // One character beyond the most is held, so that a CR there can still be
  // taken away as part of the line end.
  std::size_t fits = std::min(n, kMostErrorLineCharacters + 1 - pending_.size());
  pending_.append(data, fits);
  leftOut_ += n - fits;
  endsWithCr_ = data[n - 1] == '\r';
}

void ErrorLines::handOver() {
  if (pending_.size() > kMostErrorLineCharacters) {
    leftOut_ += pending_.size() - kMostErrorLineCharacters;
    pending_.resize(kMostErrorLineCharacters);
  }
  if (leftOut_ > 0) pending_ += " ... (" + std::to_string(leftOut_) + " more characters left out)";
  if (onLine_) onLine_(pending_);
  pending_.clear();
  leftOut_ = 0;
  endsWithCr_ = false;
}

void ErrorLines::finish() {
  if (!pending_.empty() || leftOut_ > 0) handOver();
}

}  // namespace platform
