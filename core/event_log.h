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

/// How much a log line matters. The journal files each line under it, so that
/// `journalctl -p warning` shows every failure and refusal.
enum class LogPriority { kError, kWarning, kInfo };

/// The priority that the words of a message give it: after the stamp "[N] " and a
/// tag "[name] ", a first word ERROR, Error or ERR is an error, WARNING or Warning
/// a warning, anything else information.
LogPriority priorityOfWords(const std::string& message);

/// The log view's list box. The shell implements it; addLine hands the line to
/// the user-interface thread and returns once that thread has taken it.
class LogSink {
 public:
  virtual ~LogSink() = default;
  /// Appends line as the last item and scrolls to it, leaving nothing selected.
  virtual void addLine(const std::string& line) = 0;
};

/// A sink that gets every line with its priority: standard error, for the
/// journal or a terminal. Called from any thread; each call is one whole line.
class LogMirror {
 public:
  virtual ~LogMirror() = default;
  virtual void addLine(const std::string& line, LogPriority priority) = 0;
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
///
/// A log file that cannot be written (a full disk, a folder taken away) is told
/// once, through the reporter, the mirror and the list box, and the lines go on
/// to those; once a line can be written again, the file gets a line saying so and
/// how many lines it lacks.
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
  void setMirror(LogMirror* mirror) { mirror_.store(mirror); }
  /// Where the log tells that its file cannot be written, and that it can be
  /// again (standard error); null: only the mirror and the list box are told.
  /// advice, when not empty, is added to the first: what the user may do. Set
  /// before the monitoring thread starts.
  void setFileReporter(LogMirror* reporter, const std::string& advice = std::string());

  /// Formats the message as printf does, cut at kMostLogCharacters, and logs it
  /// with the priority of its words (priorityOfWords).
  void logMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void logMessageV(const char* format, va_list args);
  /// The same with the priority given.
  void log(LogPriority priority, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void logV(LogPriority priority, const char* format, va_list args);

 private:
  // What the others are told of the file after a line: that it can no longer
  // be written, or that it can be again (empty: nothing).
  struct FileNotes {
    std::string trouble;
    std::string again;
  };
  void logText(LogPriority priority, std::string text);
  FileNotes appendLine(const std::string& stamp, const std::string& text);
  // A line about the file itself, for the list box, the mirror and the reporter.
  void tellOthers(const std::string& line);

  platform::Clock& clock_;
  platform::FileSystem& files_;
  std::string filePath_;
  std::atomic<std::uint32_t> logStartTick_{0};
  std::atomic<LogSink*> sink_{nullptr};
  std::atomic<LogMirror*> mirror_{nullptr};
  std::atomic<bool> viewHidden_{true};
  LogMirror* reporter_ = nullptr;
  std::string advice_;
  // The file's state, under fileMutex_: whether its last write failed, and the
  // lines lost since.
  std::mutex fileMutex_;
  bool fileFailing_ = false;
  std::uint64_t linesLost_ = 0;
};

}  // namespace core
