/*
 * Takes a song into the catalog by running the songlib program on it and turning the way that run
 * ended into a Status. What the program wrote to standard error is joined into one line, which
 * becomes the report on success and the end of the error text on failure.
 */
#include "songlib/program_intake.h"

#include "platform/process.h"
#include "songlib/errors.h"

namespace songlib {
namespace {

// The lines of songlib's standard error, joined into one.
std::string oneLine(const std::string& output) {
  std::string line;
  for (char c : output) {
    if (c == '\r') continue;
    // An empty line adds no second separator, and the last one is trimmed below: "a\r\n\nb\n"
    // becomes "a; b".
    if (c == '\n') {
      if (!line.empty() && line.back() != ' ') line += "; ";
      continue;
    }
    line += c;
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == ';')) line.pop_back();
  return line;
}

}  // namespace

// The runner is kept by reference, so it must outlive this object.
ProgramIntake::ProgramIntake(std::string songlibProgram, platform::ProcessRunner& runner, std::uint32_t limitMs)
    : program_(std::move(songlibProgram)), runner_(runner), limitMs_(limitMs) {}

Status ProgramIntake::takeIn(const std::string& catalogPath, const std::string& file, std::string* report) {
  platform::ProcessRequest request;
  request.program = program_;
  request.args = {"--db", catalogPath, "scan", "--jobs", "1", "--analyse", file};
  request.timeLimitMs = limitMs_;
  const platform::ProcessResult run = runner_.runAndWait(request);
  *report = oneLine(run.errorOutput);
  // The exit code counts only for a run that exited by itself; the other endings are failures
  // whatever it holds.
  if (run.end == platform::ProcessEnd::kExited && run.exitCode == 0) return Status::success();
  std::string why;
  if (!run.started()) {
    why = "cannot start " + program_ + ": " + run.reason + "; it belongs beside Vorblend";
  } else if (run.end == platform::ProcessEnd::kTimedOut) {
    why = program_ + " did not finish within " + std::to_string(limitMs_ / 1000) + " s and was ended";
  } else if (run.end == platform::ProcessEnd::kExited) {
    why = program_ + " failed (exit code " + std::to_string(run.exitCode) + ")";
  } else {
    why = program_ + " ended: " + run.reason;
  }
  if (!report->empty()) why += ": " + *report;
  // The text has moved into the failure's description, so a caller that shows both does not repeat
  // it.
  report->clear();
  return Status::failure(kErrorUnreadableFile, why);
}

}  // namespace songlib
