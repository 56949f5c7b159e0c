#include "core/event_log.h"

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

}  // namespace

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

void EventLog::logMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  logMessageV(format, args);
  va_end(args);
}

void EventLog::logMessageV(const char* format, va_list args) {
  std::uint32_t start = 0;
  if (logStartTick_.load() == 0) logStartTick_.compare_exchange_strong(start, clock_.ticks());

  char message[kMostLogCharacters + 1];
  std::vsnprintf(message, sizeof message, format, args);
  std::string text(message);
  if (!text.empty() && text.back() == '\n') text.pop_back();

  // One reading of the tick serves both sinks.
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
  if (!filePath_.empty()) files_.appendToFile(filePath_, asTextFileLines(stamp + text + "\n"));
  if (LogSink* mirror = mirror_.load()) mirror->addLine(stamp + text);
}

}  // namespace core
