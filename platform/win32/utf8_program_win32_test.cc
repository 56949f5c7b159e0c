/*
 * Checks that an environment value with characters beyond the ANSI code page arrives as UTF-8,
 * that an empty value differs from one not set, and that both ways to the executable path agree.
 */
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

}  // namespace
