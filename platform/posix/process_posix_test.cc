#include "platform/process.h"

#include <gtest/gtest.h>
#include <pthread.h>   // pthread_sigmask()
#include <signal.h>    // SIGTERM
#include <sys/stat.h>  // chmod()

#include "testing/temp_dir.h"

namespace {

TEST(SystemProcessRunner, KeepsPathsWholeAndHandsOverErrorLines) {
  testing_support::TempDir dir;
  std::string program = dir.write("dir with blanks/gen tool",
                                  "#!/bin/sh\n"
                                  "printf 'first box\\nsecond box\\n' >&2\n"
                                  "printf '%s' \"$1\" > \"$(dirname \"$0\")/arg.txt\"\n"
                                  "exit 3\n");
  chmod(program.c_str(), 0755);
  std::vector<std::string> lines;
  std::string job = dir.path() + "/dir with blanks/pl.txt; echo injected";
  platform::ProcessResult result = platform::systemProcessRunner().runAndWait(
      {program, {job}, [&](const std::string& line) { lines.push_back(line); }});
  EXPECT_EQ(platform::ProcessEnd::kExited, result.end);
  EXPECT_EQ(3, result.exitCode);
  EXPECT_EQ("", result.reason);
  EXPECT_EQ((std::vector<std::string>{"first box", "second box"}), lines);
  EXPECT_EQ("first box\nsecond box\n", result.errorOutput);
  std::string arg;
  FILE* in = fopen((dir.path() + "/dir with blanks/arg.txt").c_str(), "rb");
  ASSERT_NE(nullptr, in);
  char buffer[512] = {};
  arg.assign(buffer, fread(buffer, 1, sizeof buffer, in));
  fclose(in);
  EXPECT_EQ(job, arg);
}

TEST(SystemProcessRunner, ProgramCanBeEndedWhileTheCallerBlocksTerminationSignals) {
  testing_support::TempDir dir;
  std::string program = dir.write("gen", "#!/bin/sh\nkill -TERM $$\necho survived >&2\n");
  chmod(program.c_str(), 0755);
  sigset_t blocked, old;
  sigemptyset(&blocked);
  sigaddset(&blocked, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &blocked, &old);
  std::vector<std::string> lines;
  platform::ProcessResult result = platform::systemProcessRunner().runAndWait(
      {program, {}, [&](const std::string& line) { lines.push_back(line); }});
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  EXPECT_EQ(platform::ProcessEnd::kKilled, result.end);
  EXPECT_EQ(-1, result.exitCode);
  EXPECT_EQ("ended by signal 15 (Terminated)", result.reason);
  EXPECT_TRUE(lines.empty());
}

// A program that cannot be started gives the system's reason, whatever the cause.
TEST(SystemProcessRunner, ProgramThatCannotStartGivesTheSystemsReason) {
  testing_support::TempDir dir;
  std::string notExecutable = dir.write("plain", "#!/bin/sh\n");
  struct {
    std::string program;
    const char* reason;
  } cases[] = {
      {"/nonexistent/Vorblend", "No such file or directory"},
      {notExecutable, "Permission denied"},
      {dir.path(), "Permission denied"},
  };
  for (const auto& c : cases) {
    platform::ProcessResult result = platform::systemProcessRunner().runAndWait({c.program, {"x"}});
    EXPECT_FALSE(result.started()) << c.program;
    EXPECT_EQ(platform::ProcessEnd::kNotStarted, result.end) << c.program;
    EXPECT_EQ(c.reason, result.reason) << c.program;
  }
}

// The kept error output is bounded, while every line is still handed over.
TEST(SystemProcessRunner, KeepsAtMostTheFirstPartOfAFloodOfErrorOutput) {
  testing_support::TempDir dir;
  std::string program = dir.write("flood", "#!/bin/sh\nhead -c 200000 /dev/zero | tr '\\0' 'x' >&2\n");
  chmod(program.c_str(), 0755);
  std::size_t handedOver = 0;
  platform::ProcessResult result = platform::systemProcessRunner().runAndWait(
      {program, {}, [&](const std::string& line) { handedOver += line.size(); }});
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ(platform::kMostErrorOutput, result.errorOutput.size());
  EXPECT_EQ(200000u, handedOver);
}

}  // namespace
