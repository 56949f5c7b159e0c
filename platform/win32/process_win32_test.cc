#include "platform/process.h"

#include <windows.h>  // ERROR_FILE_NOT_FOUND

#include <gtest/gtest.h>

#include <filesystem>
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
  std::filesystem::copy_file(HELPER_PROGRAM, program);
  return program;
}

std::string readText(const std::string& path) {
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
  EXPECT_EQ("first box\r\nsecond box\r\n", result.errorOutput);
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
  for (const auto& c : cases) {
    platform::ProcessResult result = platform::systemProcessRunner().runAndWait({c.program, {"x"}, {}});
    EXPECT_EQ(platform::ProcessEnd::kNotStarted, result.end) << c.program;
    EXPECT_EQ(platform::systemErrorText(c.error), result.reason) << c.program;
  }
}

}  // namespace
