#include "platform/process.h"

#include <gtest/gtest.h>
#include <pthread.h>   // pthread_sigmask()
#include <signal.h>    // SIGTERM
#include <sys/stat.h>  // chmod()

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/error_lines.h"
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

// The kept error output is bounded, and so is each line handed over: a line
// of 200,000 characters arrives cut, saying how much was left out.
TEST(SystemProcessRunner, KeepsAtMostTheFirstPartOfAFloodOfErrorOutput) {
  testing_support::TempDir dir;
  std::string program = dir.write("flood", "#!/bin/sh\nhead -c 200000 /dev/zero | tr '\\0' 'x' >&2\n");
  chmod(program.c_str(), 0755);
  std::vector<std::string> lines;
  platform::ProcessResult result = platform::systemProcessRunner().runAndWait(
      {program, {}, [&](const std::string& line) { lines.push_back(line); }});
  EXPECT_EQ(0, result.exitCode);
  EXPECT_EQ(platform::kMostErrorOutput, result.errorOutput.size());
  EXPECT_EQ(std::vector<std::string>{std::string(platform::kMostErrorLineCharacters, 'x') +
                                     " ... (199000 more characters left out)"},
            lines);
}

// The milliseconds fn takes.
template <typename Fn>
std::uint32_t millisecondsOf(Fn fn) {
  auto start = std::chrono::steady_clock::now();
  fn();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// Whether the process whose number pidFile holds still runs (a zombie that its
// new parent has not yet reaped counts as ended).
bool processExists(const std::string& pidFile) {
  std::ifstream in(pidFile);
  int pid = 0;
  if (!(in >> pid) || pid <= 0 || kill(pid, 0) != 0) return false;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  std::size_t state = line.rfind(')');
  return state == std::string::npos || line.compare(state, 3, ") Z") != 0;
}

// A signal ends its process a moment after it was sent: true once the process of
// pidFile is gone, false if it is still there after ms milliseconds.
bool goneWithin(const std::string& pidFile, int ms) {
  for (int waited = 0; processExists(pidFile); waited += 10) {
    if (waited >= ms) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// The run ends with the program: a process it started and left behind, which
// still holds its standard error, does not hold the caller.
TEST(SystemProcessRunner, ReturnsWhenTheProgramEndsThoughItsChildHoldsTheErrorPipe) {
  testing_support::TempDir dir;
  std::string program = dir.write("gen", "#!/bin/sh\nsleep 5 &\necho \"$!\" >\"$(dirname \"$0\")/child\"\n"
                                         "echo done >&2\nprintf 'no line end' >&2\nexit 4\n");
  chmod(program.c_str(), 0755);
  std::vector<std::string> lines;
  platform::ProcessResult result;
  std::uint32_t ms = millisecondsOf([&] {
    result = platform::systemProcessRunner().runAndWait(
        {program, {}, [&](const std::string& line) { lines.push_back(line); }});
  });
  EXPECT_LT(ms, 2000u);
  EXPECT_EQ(platform::ProcessEnd::kExited, result.end);
  EXPECT_EQ(4, result.exitCode);
  EXPECT_EQ((std::vector<std::string>{"done", "no line end"}), lines);
  EXPECT_TRUE(processExists(dir.path() + "/child"));  // left alone: it was not asked to end
}

// A program past its time limit, or one running when the caller stops, is ended
// together with what it started; one that ignores the request to end is killed.
TEST(SystemProcessRunner, EndsAProgramAtItsTimeLimitOrWhenTheCallerStops) {
  testing_support::TempDir dir;
  std::string endless = dir.write("endless", "#!/bin/sh\nsleep 30 &\necho \"$!\" >\"$(dirname \"$0\")/child\"\n"
                                             "echo started >&2\nwait\n");
  std::string stubborn = dir.write("stubborn", "#!/bin/sh\ntrap '' TERM\necho started >&2\n"
                                               "while :; do sleep 0.05; done\n");
  chmod(endless.c_str(), 0755);
  chmod(stubborn.c_str(), 0755);
  struct Case {
    const char* name;
    const std::string& program;
    bool stop;  // else the time limit
    platform::ProcessEnd end;
    const char* reason;
    std::uint32_t mostMs;
  } cases[] = {
      {"time limit", endless, false, platform::ProcessEnd::kTimedOut, "still running after 300 ms, ended", 1500},
      {"stop", endless, true, platform::ProcessEnd::kStopped, "ended because the caller is stopping", 1500},
      {"ignores SIGTERM", stubborn, false, platform::ProcessEnd::kTimedOut, "still running after 300 ms, ended",
       300 + platform::kEndGraceMs + 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove((dir.path() + "/child").c_str());
    std::vector<std::string> lines;
    platform::ProcessRequest request{c.program, {}, [&](const std::string& line) { lines.push_back(line); }};
    auto start = std::chrono::steady_clock::now();
    if (c.stop) {
      request.stopRequested = [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300); };
    } else {
      request.timeLimitMs = 300;
    }
    platform::ProcessResult result;
    std::uint32_t ms = millisecondsOf([&] { result = platform::systemProcessRunner().runAndWait(request); });
    EXPECT_GE(ms, 300u);
    EXPECT_LT(ms, c.mostMs);
    EXPECT_EQ(c.end, result.end);
    EXPECT_EQ(c.reason, result.reason);
    EXPECT_EQ(std::vector<std::string>{"started"}, lines);
    EXPECT_TRUE(goneWithin(dir.path() + "/child", 2000));
  }
}

}  // namespace
