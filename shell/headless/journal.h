#pragma once

#include <mutex>
#include <string>

#include "core/event_log.h"

namespace shell {

/// true when the program's standard error is the systemd journal's stream:
/// JOURNAL_STREAM names the device and inode of standard error.
bool standardErrorIsJournal();

/// The log line with the journal's priority prefix, after the first word of its
/// message (behind the stamp and the function's tag): "<3>" for ERROR, Error or
/// ERR, "<4>" for WARNING or Warning, "<6>" otherwise.
std::string journalLine(const std::string& line);

/// The log's mirror on standard error, for the journal (lines with their
/// priority prefix) or a terminal (lines as they are). Each line is written
/// whole; any thread.
class StandardErrorLogSink : public core::LogSink {
 public:
  explicit StandardErrorLogSink(bool journal) : journal_(journal) {}
  void addLine(const std::string& line) override;

 private:
  bool journal_;
  std::mutex mutex_;
};

}  // namespace shell
