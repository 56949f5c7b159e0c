#include "core/event_log.h"

#include <cctype>
#include <cstdio>

#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace core {
namespace {

// The log is a text file: each line feed is stored as the system's text files
// end their lines (CR LF on Windows), the one that ends the line and those
// inside a message alike.
std::string asTextFileLines(const std::string& text) {
  if (std::string(platform::kTextLineEnd) == "\n") return text;
  std::string stored;
  for (char c : text) {
    if (c == '\n') {
      stored += platform::kTextLineEnd;
    } else {
      stored += c;
    }
  }
  return stored;
}

// The first word of the message: after the stamp "[N] " and a tag "[name] ".
std::string firstWord(const std::string& line) {
  std::size_t at = 0;
  for (int brackets = 0; brackets < 2 && at < line.size() && line[at] == '[';) {
    std::size_t close = line.find("] ", at);
    if (close == std::string::npos) break;
    at = close + 2;
    ++brackets;
  }
  std::size_t end = at;
  while (end < line.size() && std::isalpha(static_cast<unsigned char>(line[end]))) ++end;
  return line.substr(at, end - at);
}

}  // namespace

LogPriority priorityOfWords(const std::string& message) {
  std::string word = firstWord(message);
  if (word == "ERROR" || word == "Error" || word == "ERR") return LogPriority::kError;
  if (word == "WARNING" || word == "Warning") return LogPriority::kWarning;
  return LogPriority::kInfo;
}

std::string printableText(const std::string& text) {
  std::string printable = text;
  for (char& c : printable) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) c = '?';
  }
  return printable;
}

EventLog::EventLog(platform::Clock& clock, platform::FileSystem& files) : clock_(clock), files_(files) {}

void EventLog::setFilePath(const std::string& path) { filePath_ = path; }

void EventLog::setFileReporter(LogMirror* reporter, const std::string& advice) {
  reporter_ = reporter;
  advice_ = advice;
}

void EventLog::logMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logMessageV(format, args);
  va_end(args);
}

void EventLog::log(LogPriority priority, const char* format, ...) {
  va_list args;
  va_start(args, format);
  logV(priority, format, args);
  va_end(args);
}

namespace {

std::string formatted(const char* format, va_list args) {
  char message[kMostLogCharacters + 1];
  std::vsnprintf(message, sizeof message, format, args);
  return message;
}

}  // namespace

void EventLog::logMessageV(const char* format, va_list args) {
  std::uint32_t start = 0;
  if (logStartTick_.load() == 0) logStartTick_.compare_exchange_strong(start, clock_.ticks());
  std::string text = formatted(format, args);
  LogPriority priority = priorityOfWords(text);
  logText(priority, std::move(text));
}

void EventLog::logV(LogPriority priority, const char* format, va_list args) {
  std::uint32_t start = 0;
  if (logStartTick_.load() == 0) logStartTick_.compare_exchange_strong(start, clock_.ticks());
  logText(priority, formatted(format, args));
}

void EventLog::logText(LogPriority priority, std::string text) {
  if (!text.empty() && text.back() == '\n') text.pop_back();

  // One reading of the tick serves every sink.
  std::int32_t elapsed = static_cast<std::int32_t>(clock_.ticks() - logStartTick_.load());
  std::string stamp = "[" + std::to_string(elapsed) + "] ";

  LogSink* sink = sink_.load();
  if (sink != nullptr && !viewHidden_.load()) {
    std::string line = stamp + text;
    if (line.size() > kMostLogCharacters) line.resize(kMostLogCharacters);
    sink->addLine(line);
  }
  // The list box gets the line before the file does: a reload of the file by the
  // log view then never lists a line twice.
  FileNotes notes = appendLine(stamp, text);
  if (!notes.again.empty()) tellOthers(stamp + notes.again);
  if (LogMirror* mirror = mirror_.load()) mirror->addLine(stamp + text, priority);
  if (!notes.trouble.empty()) tellOthers(stamp + notes.trouble);
}

EventLog::FileNotes EventLog::appendLine(const std::string& stamp, const std::string& text) {
  FileNotes notes;
  if (filePath_.empty()) return notes;
  std::lock_guard<std::mutex> lock(fileMutex_);
  if (fileFailing_) {
    // The line that says the file is back goes first, with this line's stamp.
    std::string again = "[logMessage] Warning: The log file " + filePath_ + " can be written again; " +
                        std::to_string(linesLost_) + " line(s) could not be written to it";
    if (!files_.appendToFile(filePath_, asTextFileLines(stamp + again + "\n"))) {
      ++linesLost_;
      return notes;
    }
    fileFailing_ = false;
    notes.again = again;
  }
  platform::Result written = files_.appendToFile(filePath_, asTextFileLines(stamp + text + "\n"));
  if (written) return notes;
  fileFailing_ = true;
  linesLost_ = 1;
  notes.trouble = "[logMessage] Warning: Unable to write the log file " + filePath_ + ": " + written.reason +
                  "; its lines are lost until it can be written again" +
                  (advice_.empty() ? std::string() : " (" + advice_ + ")");
  return notes;
}

void EventLog::tellOthers(const std::string& line) {
  LogSink* sink = sink_.load();
  if (sink != nullptr && !viewHidden_.load()) sink->addLine(line);
  LogMirror* mirror = mirror_.load();
  if (mirror != nullptr) mirror->addLine(line, LogPriority::kWarning);
  if (reporter_ != nullptr && reporter_ != mirror) reporter_->addLine(line, LogPriority::kWarning);
}

}  // namespace core
