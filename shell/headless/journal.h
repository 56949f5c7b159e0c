#pragma once

#include <mutex>
#include <string>

#include "core/event_log.h"

namespace shell {

/// true when the program's standard error is the systemd journal's stream:
/// JOURNAL_STREAM names the device and inode of standard error.
bool standardErrorIsJournal();

/// The log line with the journal's prefix of its priority: "<3>" for an error,
/// "<4>" for a warning, "<6>" otherwise.
std::string journalLine(const std::string& line, core::LogPriority priority);

/// Writes text, one or more lines, to standard error, each line whole; under the
/// journal each line carries the prefix of priority, so that what a program says
/// before its log exists (a second instance, a wrong command line) is filed as
/// the problem it is. Any thread.
void writeStandardError(core::LogPriority priority, const std::string& text);

/// The log's mirror on standard error, for the journal (lines with their
/// priority prefix) or a terminal (lines as they are). Each line is written
/// whole; any thread.
class StandardErrorLogSink : public core::LogMirror {
 public:
  explicit StandardErrorLogSink(bool journal) : journal_(journal) {}
  void addLine(const std::string& line, core::LogPriority priority) override;

 private:
  bool journal_;
};

}  // namespace shell
