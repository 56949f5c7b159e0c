/*
 * Mirrors log lines to standard error; for the journal, journalLine first puts a priority in
 * front, chosen by the word that firstWord finds.
 */
#include "shell/headless/journal.h"

#include <cctype>
#include <cstdio>

namespace shell {
namespace {

// The first word of the message: after the stamp "[N] " and a tag "[name] ".
std::string firstWord(const std::string& line) {
  std::size_t at = 0;
  // Skips two bracketed parts at most; an unclosed one ends the skipping.
  for (int brackets = 0; brackets < 2 && at < line.size() && line[at] == '[';) {
    std::size_t close = line.find("] ", at);
    if (close == std::string::npos) break;
    at = close + 2;
    ++brackets;
  }
  // Stops at the first non-letter, so "ERROR: x" gives "ERROR". A message that starts with no
  // letter gives an empty word and thus "<6>".
  std::size_t end = at;
  while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
  return line.substr(at, end - at);
}

}  // namespace

std::string journalLine(const std::string& line) {
  std::string word = firstWord(line);
  const char* priority = (word == "ERROR" || word == "Error" || word == "ERR")  ? "<3>"
                         : (word == "WARNING" || word == "Warning")             ? "<4>"
                                                                                : "<6>";
  return priority + line;
}

void StandardErrorLogSink::addLine(const std::string& line) {
  // Built before the lock is taken, which then covers just the write and the flush.
  std::string text = (journal_ ? journalLine(line) : line) + "\n";
  std::lock_guard<std::mutex> lock(mutex_);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

}  // namespace shell
