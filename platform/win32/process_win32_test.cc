#include "platform/process.h"

#include <windows.h>  // ERROR_FILE_NOT_FOUND

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>

#include "platform/system_error.h"
#include "testing/temp_dir.h"

namespace {

// The helper program copied into a folder whose path has blanks, as the watcher
// finds its generator below "C:\Program Files".
std::string copyHelper(const testing_support::TempDir& dir) {
  std::filesystem::create_directories(dir.file("dir with blanks"));
  std::string program = dir.file("dir with blanks\\gen tool.exe");
  // copy_file() throws when the target already exists, so one folder takes this copy only once.
  std::filesystem::copy_file(HELPER_PROGRAM, program);
  return program;
}

std::string readText(const std::string& path) {
  // Binary mode keeps the line ends as stored, so a stray carriage return would show in a
  // comparison.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Win32ProcessRunner, KeepsEveryArgumentWholeAndHandsOverErrorLines) {
  testing_support::TempDir dir;
  std::string program = copyHelper(dir);
  std::string job = dir.file("dir with blanks\\pl.txt");
  std::vector<std::string> args = {"record", job, "say \"hi\" & exit", "trailing\\", "a\\\"b", ""};
  std::vector<std::string> lines;
  platform::ProcessResult result = platform::systemProcessRunner().runAndWait(
      {program, args, [&](const std::string& line) { lines.push_back(line); }});
  EXPECT_EQ(platform::ProcessEnd::kExited, result.end) << result.reason;
  EXPECT_EQ(3, result.exitCode);
  EXPECT_EQ((std::vector<std::string>{"first box", "second box"}), lines);
  // The kept text has the line ends as written, while the lines handed over come without them.
  EXPECT_EQ("first box\r\nsecond box\r\n", result.errorOutput);
  // One argument per line, without the leading "record"; the empty last argument is the empty line
  // at the end.
  EXPECT_EQ(job + "\nsay \"hi\" & exit\ntrailing\\\na\\\"b\n\n", readText(dir.file("dir with blanks\\args.txt")));
}

TEST(Win32ProcessRunner, ProgramThatCannotStartGivesTheSystemsReason) {
  testing_support::TempDir dir;
  std::string notAProgram = dir.write("Vorblend.exe", "not a program");
  struct {
    std::string program;
    int error;
  } cases[] = {
      {dir.file("missing\\Vorblend.exe"), ERROR_PATH_NOT_FOUND},
      {dir.file("Missing.exe"), ERROR_FILE_NOT_FOUND},
      {notAProgram, ERROR_BAD_EXE_FORMAT},
  };
  // A failed start gives the bare system text as reason, with no name of a call before it.
  for (const auto& c : cases) {
    platform::ProcessResult result = platform::systemProcessRunner().runAndWait({c.program, {"x"}, {}});
    EXPECT_EQ(platform::ProcessEnd::kNotStarted, result.end) << c.program;
    EXPECT_EQ(platform::systemErrorText(c.error), result.reason) << c.program;
  }
}

}  // namespace

namespace {

std::uint32_t millisecondsOf(const std::function<void()>& work) {
  auto start = std::chrono::steady_clock::now();
  work();
  return static_cast<std::uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// The process whose id the child starter wrote into file: running (true) or
// gone; a running one is ended when end is set.
bool childRuns(const std::string& file, bool end) {
  // std::stoul() throws on an empty text, so a missing id file fails the test instead of passing
  // for a child that is gone.
  DWORD id = static_cast<DWORD>(std::stoul(readText(file)));
  HANDLE child = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
  if (child == nullptr) return false;
  // An id that opens is not proof enough: a process object outlives its process while a handle to
  // it is open. A wait of 0 ms that times out means it still runs.
  bool runs = WaitForSingleObject(child, 0) == WAIT_TIMEOUT;
  if (runs && end) TerminateProcess(child, 0);
  CloseHandle(child);
  return runs;
}

TEST(Win32ProcessRunner, ReturnsWhenTheProgramEndsThoughItsChildHoldsTheErrorPipe) {
  testing_support::TempDir dir;
  std::string pidFile = dir.file("child");
  std::vector<std::string> lines;
  platform::ProcessResult result;
  std::uint32_t ms = millisecondsOf([&] {
    result = platform::systemProcessRunner().runAndWait(
        {CHILD_STARTER, {"exit", HELPER_PROGRAM, pidFile}, [&](const std::string& line) { lines.push_back(line); }});
  });
  // A reader waiting for the pipe to close would stay here as long as the child lives.
  EXPECT_LT(ms, 2000u);
  EXPECT_EQ(platform::ProcessEnd::kExited, result.end) << result.reason;
  EXPECT_EQ(4, result.exitCode);
  // The second line has no line end, so it is delivered only by the reader's finish() after the
  // run.
  EXPECT_EQ((std::vector<std::string>{"done", "no line end"}), lines);
  // Closing the job handle does not end the child; passing true ends it here, so that it does not
  // outlive the test.
  EXPECT_TRUE(childRuns(pidFile, true));  // left alone: it was not asked to end
}

// A program past its time limit, or one running when the caller stops, is ended
// together with what it started. The limit leaves a busy machine's Wine time to
// start both programs, so that the child is running when the end comes.
TEST(Win32ProcessRunner, EndsAProgramAndItsJobAtItsTimeLimitOrWhenTheCallerStops) {
  struct Case {
    const char* name;
    bool stop;  // else the time limit
    platform::ProcessEnd end;
    const char* reason;
  } cases[] = {
      {"time limit", false, platform::ProcessEnd::kTimedOut, "still running after 2000 ms, ended"},
      {"stop", true, platform::ProcessEnd::kStopped, "ended because the caller is stopping"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    std::string pidFile = dir.file("child");
    std::vector<std::string> lines;
    platform::ProcessRequest request{
        CHILD_STARTER, {"wait", HELPER_PROGRAM, pidFile}, [&](const std::string& line) { lines.push_back(line); }};
    auto start = std::chrono::steady_clock::now();
    if (c.stop) {
      request.stopRequested = [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(2000); };
    } else {
      request.timeLimitMs = 2000;
    }
    platform::ProcessResult result;
    std::uint32_t ms = millisecondsOf([&] { result = platform::systemProcessRunner().runAndWait(request); });
    EXPECT_GE(ms, 2000u);
    EXPECT_LT(ms, 4000u);
    EXPECT_EQ(c.end, result.end);
    EXPECT_EQ(c.reason, result.reason);
    EXPECT_EQ(std::vector<std::string>{"started"}, lines);
    EXPECT_FALSE(childRuns(pidFile, true));
  }
}

}  // namespace
