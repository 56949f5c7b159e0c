// The launcher's hidden watch, with a stand-in for songlib (watch_stand_in):
// what it is started with, where its output goes, and how it is stopped or
// ended.

#include <windows.h>  // SetEnvironmentVariableW(), WaitForSingleObject(), DuplicateHandle()

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/win32/hidden_watch_win32.h"
#include "testing/temp_dir.h"

namespace shell {
namespace {

// The first call only counts the UTF-16 units and the second fills a string of exactly that size.
// The byte length is passed, so no terminating null is counted.
std::wstring wide(const std::string& utf8) {
  int size = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), static_cast<int>(utf8.size()), &text[0], size);
  return text;
}

class HiddenWatchTest : public testing::Test {
 protected:
  HiddenWatchTest() {
    paths_.songlib = wide(STAND_IN_PROGRAM);
    paths_.catalog = wide(dir_.file("songlib.db"));
    paths_.log = wide(dir_.file("songlib-watch.log"));
  }

  // The log, its lines ended by LF alone (a program's text output has CR LF).
  std::string logText() const {
    // A log that does not exist yet reads as empty text, so started() simply looks again.
    std::ifstream in(dir_.file("songlib-watch.log"), std::ios::binary);
    std::stringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
  }

  // Until the stand-in has written both its lines (its handler is then in place).
  bool started() const {
    // At most 400 looks, 50 ms apart: 20 seconds of sleep. The text looked for includes its line
    // feed, so a half-written line does not count.
    for (int waited = 0; waited < 20000; waited += 50) {
      if (logText().find("stand-in: a line on standard error\n") != std::string::npos) return true;
      Sleep(50);
    }
    return false;
  }

  testing_support::TempDir dir_;
  HiddenWatchPaths paths_;
};

TEST_F(HiddenWatchTest, RunsTheWatchOfTheCatalogWithItsOutputAppendedToTheLog) {
  // Written before the start: a log emptied on opening, instead of appended to, would lose this
  // line.
  dir_.write("songlib-watch.log", "an earlier line\n");
  HiddenWatch watch;
  std::string reason;
  ASSERT_TRUE(watch.start(paths_, &reason)) << reason;
  ASSERT_TRUE(started()) << logText();
  EXPECT_EQ("an earlier line\n--db " + dir_.file("songlib.db") + " watch --log " + dir_.file("songlib-watch.log") +
                "\nstand-in: a line on standard error\n",
            logText());
  EXPECT_TRUE(watch.stop(10000, &reason)) << reason;
  EXPECT_EQ(0u, watch.exitCode()) << "it stopped in order, on Ctrl+C";
}

TEST_F(HiddenWatchTest, EndsAWatchThatDoesNotStopInOrder) {
  // A new process gets its environment at creation, so the variable must be set before start() and
  // can be removed right after. The result waits in ok because a failing ASSERT_TRUE leaves the
  // test at once and would keep the variable set for later tests.
  SetEnvironmentVariableW(L"STAND_IN_IGNORES_STOP", L"1");
  HiddenWatch watch;
  std::string reason;
  bool ok = watch.start(paths_, &reason);
  SetEnvironmentVariableW(L"STAND_IN_IGNORES_STOP", nullptr);
  ASSERT_TRUE(ok) << reason;
  ASSERT_TRUE(started()) << logText();
  EXPECT_FALSE(watch.stop(500, &reason));
  EXPECT_EQ("it did not stop within 500 ms", reason);
  // A wait of 0 ms only looks: the process must have ended by the time stop() returned.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(watch.process(), 0));
}

TEST_F(HiddenWatchTest, TheWatchEndsWithTheLauncher) {
  HANDLE process = nullptr;
  {
    HiddenWatch watch;
    std::string reason;
    ASSERT_TRUE(watch.start(paths_, &reason)) << reason;
    ASSERT_TRUE(started()) << logText();
    // A handle of the test's own, which outlives watch, so the end can be awaited after the block;
    // SYNCHRONIZE is the one right that wait needs.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), watch.process(), GetCurrentProcess(), &process, SYNCHRONIZE,
                                FALSE, 0));
  }
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process, 10000)) << "its job ends it";
  CloseHandle(process);
}

TEST_F(HiddenWatchTest, SaysWhyItCannotStart) {
  HiddenWatch watch;
  std::string reason;
  paths_.songlib = wide(dir_.file("no songlib.exe"));
  EXPECT_FALSE(watch.start(paths_, &reason));
  EXPECT_EQ(0u, reason.find("CreateProcessW(): ")) << reason;
  EXPECT_EQ(nullptr, watch.process());

  // The program is still missing here, so a reason that names CreateFileW() shows that the log is
  // opened before the process is created.
  paths_.log = wide(dir_.file("no folder\\songlib-watch.log"));
  EXPECT_FALSE(watch.start(paths_, &reason));
  EXPECT_EQ(0u, reason.find("CreateFileW(): ")) << reason;
}

}  // namespace
}  // namespace shell
