/*
 * Cuts chunks of output into lines, holding an unfinished tail until more data or finish()
 * arrives, while a capped copy builds up separately.
 */
#include "platform/error_lines.h"

#include "platform/process.h"

namespace platform {

// onLine is held by reference, so it too must outlive this object.
ErrorLines::ErrorLines(const std::function<void(const std::string&)>& onLine, std::string* kept)
    : onLine_(onLine), kept_(kept) {}

void ErrorLines::add(const char* data, std::size_t size) {
  std::size_t room = kMostErrorOutput - kept_->size();
  kept_->append(data, size < room ? size : room);
  pending_.append(data, size);
  std::size_t end;
  while ((end = pending_.find('\n')) != std::string::npos) {
    std::string line = pending_.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (onLine_) onLine_(line);
    pending_.erase(0, end + 1);
  }
}

void ErrorLines::finish() {
  if (!pending_.empty() && onLine_) onLine_(pending_);
  pending_.clear();
}

}  // namespace platform
