/*
 * Checks the conversions both ways against the system's own calendar conversion, and at the 1601
 * limit.
 */
#include "platform/win32/file_time_win32.h"

#include <windows.h>  // SystemTimeToFileTime()

#include <gtest/gtest.h>

namespace {

TEST(Win32FileTime, CountsSecondsFrom1970AsTheSystemDoes) {
  // The third field is the day of the week: this is 17 July 2003, 12:08:18.
  SYSTEMTIME calendar{2003, 7, 4, 17, 12, 8, 18, 0};
  FILETIME time{};
  ASSERT_TRUE(SystemTimeToFileTime(&calendar, &time));
  EXPECT_EQ(1058443698, platform::secondsOfFileTime(time));
  FILETIME back{};
  ASSERT_TRUE(platform::fileTimeOfSeconds(1058443698, &back));
  EXPECT_EQ(0, CompareFileTime(&time, &back));
  // Beyond January 2038, where a 32-bit time_t would have ended.
  SYSTEMTIME late{2040, 2, 3, 29, 6, 0, 0, 0};
  ASSERT_TRUE(SystemTimeToFileTime(&late, &time));
  EXPECT_EQ(2214108000, platform::secondsOfFileTime(time));
  // One second before 1601.
  EXPECT_FALSE(platform::fileTimeOfSeconds(-11644473601LL, &back));
}

}  // namespace
