#pragma once

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <string>

namespace platform {
class Clock;
class FileSystem;
}  // namespace platform

namespace core {

/// The log view's list box. The shell implements it; addLine hands the line to
/// the user-interface thread and returns once that thread has taken it.
class LogSink {
 public:
  virtual ~LogSink() = default;
  /// Appends line as the last item and scrolls to it, leaving nothing selected.
  virtual void addLine(const std::string& line) = 0;
};

/// Most characters of one formatted message and of one list-box line.
constexpr std::size_t kMostLogCharacters = 4095;

/// Text from outside (a player's answer, another program's output) as it may stand
/// in one log line: each control character (below 0x20, and DEL) becomes '?', so
/// that the text can neither end the line nor forge another nor steer a terminal.
std::string printableText(const std::string& text);

/// The watcher's event log: each message becomes one line stamped with the
/// milliseconds since the first message, appended to the log file and, while the
/// log view is shown, to its list box. Callable from any thread.
class EventLog {
 public:
  EventLog(platform::Clock& clock, platform::FileSystem& files);

  /// Where lines are appended; empty until set (lines then reach the file nowhere).
  void setFilePath(const std::string& path);
  const std::string& filePath() const { return filePath_; }
  /// The list box, null when there is none. User-interface thread.
  void setSink(LogSink* sink) { sink_.store(sink); }
  /// true while the log view is hidden: lines then go to the file only.
  void setViewHidden(bool hidden) { viewHidden_.store(hidden); }
  /// A second sink that gets every line as the file does, after the file
  /// (standard error for the journal or a terminal); null: none. Set before the
  /// monitoring thread starts.
  void setMirror(LogSink* mirror) { mirror_.store(mirror); }

  /// Formats the message as printf does, cut at kMostLogCharacters, and logs it.
  void logMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logMessageV(const char* format, va_list args);

 private:
  platform::Clock& clock_;
  platform::FileSystem& files_;
  std::string filePath_;
  std::atomic<std::uint32_t> logStartTick_{0};
  std::atomic<LogSink*> sink_{nullptr};
  std::atomic<LogSink*> mirror_{nullptr};
  std::atomic<bool> viewHidden_{true};
};

}  // namespace core
