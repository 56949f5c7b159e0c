#include "shell/headless/journal.h"

#include <cstdio>

namespace shell {
namespace {

// Lines of the program's threads reach standard error one whole line at a time.
std::mutex& standardErrorMutex() {
  static std::mutex mutex;
  return mutex;
}

void writeWhole(const std::string& text) {
  std::lock_guard<std::mutex> lock(standardErrorMutex());
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace

std::string journalLine(const std::string& line, core::LogPriority priority) {
  const char* prefix = priority == core::LogPriority::kError     ? "<3>"
                       : priority == core::LogPriority::kWarning ? "<4>"
                                                                 : "<6>";
  return prefix + line;
}

void writeStandardError(core::LogPriority priority, const std::string& text) {
  if (!standardErrorIsJournal()) {
    writeWhole(text.empty() || text.back() == '\n' ? text : text + "\n");
    return;
  }
  // The journal files each line by its own prefix.
  std::string prefixed;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    prefixed += journalLine(text.substr(at, end - at), priority) + "\n";
    at = end + 1;
  }
  writeWhole(prefixed);
}

void StandardErrorLogSink::addLine(const std::string& line, core::LogPriority priority) {
  writeWhole((journal_ ? journalLine(line, priority) : line) + "\n");
}

}  // namespace shell
