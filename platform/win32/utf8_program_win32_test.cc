#include "platform/utf8_program.h"

#include <windows.h>  // SetEnvironmentVariableW()

#include <gtest/gtest.h>

#include "platform/program.h"

namespace {

TEST(Win32Utf8Program, EnvironmentValuesBeyondTheCodePageComeWhole) {
  const struct {
    const wchar_t* value;  // null: not set
    bool found;
    std::string utf8;
  } cases[] = {
      {L"C:\\Caf\u00e9 \u00dcn\u00efcode\\\u97f3\u697d.db", true, "C:\\Caf\xc3\xa9 \xc3\x9cn\xc3\xaf" "code\\\xe9\x9f\xb3\xe6\xa5\xbd.db"},
      {L"", true, ""},
      {nullptr, false, ""},
  };
  for (const auto& c : cases) {
    // A null value removes the variable, so the last case also clears what the earlier ones set.
    ASSERT_TRUE(SetEnvironmentVariableW(L"SENTREL_TEST_VALUE", c.value));
    std::string value = "before";
    EXPECT_EQ(c.found, platform::utf8Environment("SENTREL_TEST_VALUE", &value)) << c.utf8;
    // A variable that is not set must leave the caller's string untouched.
    EXPECT_EQ(c.found ? c.utf8 : "before", value);
  }
}

TEST(Win32Utf8Program, ExecutablePathIsThisTestProgram) {
  std::string path = platform::utf8ExecutablePath();
  EXPECT_NE(std::string::npos, path.find("\\platform_tests.exe")) << path;
  EXPECT_EQ(platform::executablePath(), path);  // an ASCII path reads the same either way
}

TEST(Win32Utf8Program, Utf8TextComesInTheCodePageAsTheSystemConvertsIt) {
  const wchar_t* cases[] = {L"BaseMonitorDir=D:\\Caf\u00e9 \u00dcn\u00efcode", L"plain", L"\u65e5\u672c", L""};
  for (const wchar_t* wide : cases) {
    char native[256] = {};
    WideCharToMultiByte(CP_ACP, 0, wide, -1, native, sizeof native, nullptr, nullptr);
    char utf8[256] = {};
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr);
    bool exact = false;
    EXPECT_EQ(std::string(native), platform::nativeTextFromUtf8(utf8, &exact)) << utf8;
    BOOL lacked = FALSE;
    WideCharToMultiByte(CP_ACP, 0, wide, -1, native, sizeof native, nullptr, &lacked);
    EXPECT_EQ(!lacked, exact) << utf8;
    // And back, where nothing was lost.
    if (exact) {
      EXPECT_EQ(std::string(utf8), platform::utf8FromNativeText(native));
    }
  }
}

}  // namespace
