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
      program, {job}, [&](const std::string& line) { lines.push_back(line); });
  EXPECT_TRUE(result.started);
  EXPECT_EQ(3, result.exitCode);
  EXPECT_EQ((std::vector<std::string>{"first box", "second box"}), lines);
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
      program, {}, [&](const std::string& line) { lines.push_back(line); });
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  EXPECT_TRUE(result.started);
  EXPECT_EQ(-1, result.exitCode);
  EXPECT_TRUE(lines.empty());
}

TEST(SystemProcessRunner, MissingProgramIsNotStarted) {
  platform::ProcessResult result =
      platform::systemProcessRunner().runAndWait("/nonexistent/Vorblend", {"x"}, nullptr);
  EXPECT_FALSE(result.started);
  EXPECT_NE(std::string::npos, result.error.find("/nonexistent/Vorblend"));
}

}  // namespace
