#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

/// A text file's content as a text stream reads it: each CR LF a line feed.
inline std::string textAsRead(const std::string& stored) {
  std::string read;
  for (std::size_t at = 0; at < stored.size(); ++at) {
    if (stored[at] == '\r' && at + 1 < stored.size() && stored[at + 1] == '\n') continue;
    read += stored[at];
  }
  return read;
}

/// The messages of a log file's text, one per line, without their stamps and
/// line ends (a line feed, or CR LF where text files end their lines so).
inline std::vector<std::string> logFileMessages(const std::string& text) {
  std::vector<std::string> messages;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    messages.push_back(line.substr(line.find("] ") + 2));
  }
  return messages;
}

}  // namespace testing_support
