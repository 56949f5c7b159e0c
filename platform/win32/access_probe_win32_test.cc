#include "platform/access_probe.h"

#include <windows.h>  // CreateFileA(), MoveFileExA(), Reg*(), Sleep(), ERROR_*

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "testing/file_times.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::setLastAccessTime;

TEST(Win32AccessProbe, SeesTheReadOfAnotherProcess) {
  auto probe = platform::createAccessProbe();
  testing_support::TempDir dir;
  probe->watchDirectory(dir.path());
  // Only a notice that reads may go unseen here skips the test.
  for (std::string notice = probe->takeNotice(); !notice.empty(); notice = probe->takeNotice()) {
    if (notice.rfind("Windows reports no reads:", 0) != 0) GTEST_SKIP() << notice;
  }
  std::string path = dir.write("!Generate Playlist Based on Song.m3u", "please wait.wav\r\n");
  // Days ago: the system then updates the time at the next read, whatever its
  // rule for repeated reads.
  std::time_t old = std::time(nullptr) - 3 * 24 * 3600;
  ASSERT_TRUE(setLastAccessTime(path, old));
  std::time_t seen = 0;
  ASSERT_TRUE(probe->lastAccessTime(path, &seen));
  EXPECT_EQ(old, seen);
  ASSERT_TRUE(probe->lastAccessTime(path, &seen));
  EXPECT_EQ(old, seen) << "the probe's own open counted as an access";

  std::string reader = dir.file("reader.exe");
  std::filesystem::copy_file(HELPER_PROGRAM, reader);
  platform::ProcessResult read = platform::systemProcessRunner().runAndWait({reader, {"read", path}, {}});
  ASSERT_EQ(0, read.exitCode) << read.reason;
  ASSERT_TRUE(probe->lastAccessTime(path, &seen));
  EXPECT_LE(std::abs(std::time(nullptr) - seen), 5);
}

std::uint64_t changeMarkOf(platform::AccessProbe& probe, const std::string& path) {
  platform::ProbedFile file;
  EXPECT_TRUE(probe.probeFile(path, &file)) << path;
  return file.changeMark;
}

// A read leaves the mark as it is; a write, a time set and another file renamed
// over it move it.
TEST(Win32AccessProbe, TheChangeMarkMovesWithAllButReads) {
  auto probe = platform::createAccessProbe();
  testing_support::TempDir dir;
  std::string path = dir.write("!Generate Playlist Based on Song.m3u", "please wait.wav\r\n");
  ASSERT_TRUE(setLastAccessTime(path, std::time(nullptr) - 3 * 24 * 3600));
  std::string reader = dir.file("reader.exe");
  std::filesystem::copy_file(HELPER_PROGRAM, reader);
  std::string other = dir.write("other.m3u", "x");
  struct Case {
    const char* what;
    std::function<void()> action;
    bool moves;
  } cases[] = {
      {"read by another process",
       [&] { EXPECT_EQ(0, platform::systemProcessRunner().runAndWait({reader, {"read", path}, {}}).exitCode); },
       false},
      {"access time set", [&] { EXPECT_TRUE(setLastAccessTime(path, std::time(nullptr) - 7200)); }, true},
      {"written", [&] { std::ofstream(path, std::ios::binary | std::ios::app) << "x"; }, true},
      {"replaced by a rename", [&] { EXPECT_TRUE(MoveFileExA(other.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)); },
       true},
  };
  for (Case& c : cases) {
    std::uint64_t before = changeMarkOf(*probe, path);
    // Times of a write can fall in the same tick as the one before.
    Sleep(20);
    c.action();
    EXPECT_EQ(changeMarkOf(*probe, path) != before, c.moves) << c.what;
  }
}

std::time_t lastAccessOf(platform::AccessProbe& probe, const std::string& path) {
  std::time_t seen = 0;
  EXPECT_TRUE(probe.lastAccessTime(path, &seen)) << path;
  return seen;
}

// A read within the hour (NTFS), or while the time is newer than the last write
// (the host's relatime under Wine), leaves the time alone; set back, the time
// moves with the next read, again and again.
TEST(Win32AccessProbe, AnAccessTimeSetBackMovesWithTheNextRead) {
  auto probe = platform::createAccessProbe();
  testing_support::TempDir dir;
  std::string path = dir.write("!Generate Playlist Based on Song.m3u", "please wait.wav\r\n");
  std::string reader = dir.file("reader.exe");
  std::filesystem::copy_file(HELPER_PROGRAM, reader);
  auto read = [&] { EXPECT_EQ(0, platform::systemProcessRunner().runAndWait({reader, {"read", path}, {}}).exitCode); };
  ASSERT_TRUE(setLastAccessTime(path, std::time(nullptr) - 3 * 24 * 3600));
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(probe->rearmAccessTime(path));
    std::time_t back = lastAccessOf(*probe, path);
    EXPECT_LT(back, std::time(nullptr) - 3600) << "read " << i;
    read();
    EXPECT_LE(std::abs(std::time(nullptr) - lastAccessOf(*probe, path)), 5) << "read " << i;
  }
  EXPECT_EQ(platform::Outcome::kNotFound, probe->rearmAccessTime(dir.file("missing.m3u")).outcome);
}

// Where last-access updates are off, the first folder watched (BaseMonitorDir)
// gets the command that switches them on.
TEST(Win32AccessProbe, LastAccessUpdatesSwitchedOffAreToldWithTheCommand) {
  const char* key = "SYSTEM\\CurrentControlSet\\Control\\FileSystem";
  HKEY settings = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &settings,
                      nullptr) != ERROR_SUCCESS) {
    GTEST_SKIP() << "the system's file-system settings may not be changed here";
  }
  DWORD saved = 0;
  DWORD size = sizeof saved;
  bool had = RegQueryValueExA(settings, "NtfsDisableLastAccessUpdate", nullptr, nullptr,
                              reinterpret_cast<BYTE*>(&saved), &size) == ERROR_SUCCESS;
  testing_support::TempDir dir;
  struct {
    DWORD value;
    bool told;
  } cases[] = {{0x80000003u, true}, {1, true}, {0x80000002u, false}, {0, false}};
  for (const auto& c : cases) {
    RegSetValueExA(settings, "NtfsDisableLastAccessUpdate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&c.value),
                   sizeof c.value);
    auto probe = platform::createAccessProbe();
    EXPECT_EQ(probe->takeNotice(), "");
    EXPECT_TRUE(probe->watchDirectory(dir.path()));
    probe->watchDirectory(dir.path());
    std::string told;
    for (std::string notice = probe->takeNotice(); !notice.empty(); notice = probe->takeNotice()) {
      if (notice.find("run fsutil behavior set disablelastaccess 0 as administrator") == std::string::npos) continue;
      EXPECT_EQ(told, "") << "told twice";
      told = notice;
    }
    EXPECT_EQ(!told.empty(), c.told) << std::hex << c.value;
    if (c.told) {
      EXPECT_NE(told.find(dir.path()), std::string::npos) << told;
    }
  }
  if (had) {
    RegSetValueExA(settings, "NtfsDisableLastAccessUpdate", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&saved),
                   sizeof saved);
  } else {
    RegDeleteValueA(settings, "NtfsDisableLastAccessUpdate");
  }
  RegCloseKey(settings);
}

// In passes the probe answers from one listing of each folder per pass (and,
// for the trigger watched closely, from the file's own times); what it answers
// must be what opening each file gives, after every kind of change, and the
// set-back of a trigger must show within the same pass.
TEST(Win32AccessProbe, InPassesAnswersAsOpeningEachFileDoes) {
  auto inPasses = platform::createAccessProbe();
  auto eachFile = platform::createAccessProbe();
  testing_support::TempDir dir;
  std::string trigger = dir.write("Kitchen\\!Generate Playlist Based on Song.m3u", "please wait.wav\r\n");
  std::string song = dir.write("Kitchen\\song.mp3", "x");
  std::string other = dir.write("Kitchen\\other.mp3", "y");
  std::string top = dir.write("top.mp3", "z");
  std::string reader = dir.file("reader.exe");
  std::filesystem::copy_file(HELPER_PROGRAM, reader);
  std::time_t daysAgo = std::time(nullptr) - 3 * 24 * 3600;
  for (const std::string& path : {trigger, song, other, top}) ASSERT_TRUE(setLastAccessTime(path, daysAgo));
  inPasses->watchClosely(trigger);
  auto read = [&](const std::string& path) {
    EXPECT_EQ(0, platform::systemProcessRunner().runAndWait({reader, {"read", path}, {}}).exitCode);
  };
  struct Case {
    const char* what;
    std::function<void()> action;
  } cases[] = {
      {"nothing happened", [] {}},
      {"a song read by another process", [&] { read(song); }},
      {"the trigger read", [&] { read(trigger); }},
      {"the trigger's time set back", [&] { EXPECT_TRUE(inPasses->rearmAccessTime(trigger)); }},
      {"a song written", [&] { std::ofstream(song, std::ios::binary | std::ios::app) << "x"; }},
      {"a file in the top folder read", [&] { read(top); }},
      {"a song replaced by a rename",
       [&] { EXPECT_TRUE(MoveFileExA(other.c_str(), song.c_str(), MOVEFILE_REPLACE_EXISTING)); }},
      {"the trigger's access time set", [&] { EXPECT_TRUE(setLastAccessTime(trigger, daysAgo)); }},
  };
  for (Case& c : cases) {
    // Times of a write can fall in the same tick as the one before.
    Sleep(20);
    c.action();
    // A pass over every file, then one over a few (each file asked alone).
    for (bool everyFile : {true, false}) {
      inPasses->beginPass(everyFile);
      for (int look = 0; look < 2; ++look) {
        for (const std::string& path : {trigger, song, other, top}) {
          platform::ProbedFile seen, expected;
          platform::Result result = inPasses->probeFile(path, &seen);
          std::string what = std::string(c.what) + (everyFile ? ", every file: " : ", a few: ") + path;
          EXPECT_EQ(eachFile->probeFile(path, &expected).outcome, result.outcome) << what;
          EXPECT_EQ(expected.accessSeconds, seen.accessSeconds) << what;
          EXPECT_EQ(expected.changeMark, seen.changeMark) << what;
        }
      }
    }
  }
  // The looks left the times alone: the trigger's is the one set last.
  inPasses->beginPass(true);
  std::time_t seen = 0;
  ASSERT_TRUE(inPasses->lastAccessTime(trigger, &seen));
  EXPECT_EQ(daysAgo, seen);
  // A read, then the set-back within the same pass: the time set shows at once,
  // in either kind of pass.
  for (bool everyFile : {true, false}) {
    ASSERT_TRUE(setLastAccessTime(trigger, daysAgo));
    inPasses->beginPass(everyFile);
    ASSERT_TRUE(inPasses->lastAccessTime(trigger, &seen));
    read(trigger);
    inPasses->beginPass(everyFile);
    ASSERT_TRUE(inPasses->lastAccessTime(trigger, &seen));
    EXPECT_GT(seen, daysAgo) << everyFile;
    ASSERT_TRUE(inPasses->rearmAccessTime(trigger));
    ASSERT_TRUE(inPasses->lastAccessTime(trigger, &seen));
    EXPECT_EQ(lastAccessOf(*eachFile, trigger), seen) << everyFile;
    EXPECT_LT(seen, std::time(nullptr) - 3600) << everyFile;
  }
}

// On a local drive the triggers are named at every take, so that each pass
// looks at them: the system reports no reads. A read of one by another process
// ends a wait between two passes at once; without one the wait lasts its time.
TEST(Win32AccessProbe, TriggersAreNamedAtEveryTakeAndTheirReadEndsAWait) {
  auto probe = platform::createAccessProbe();
  testing_support::TempDir dir;
  std::string trigger = dir.write("Kitchen\\!Generate Playlist Based on Song.m3u", "please wait.wav\r\n");
  ASSERT_TRUE(setLastAccessTime(trigger, std::time(nullptr) - 3 * 24 * 3600));
  std::string reader = dir.file("reader.exe");
  std::filesystem::copy_file(HELPER_PROGRAM, reader);
  EXPECT_TRUE(probe->watchDirectory(dir.path()));
  EXPECT_TRUE(probe->watchDirectory(dir.file("Kitchen")));
  EXPECT_TRUE(probe->pollsClosely());
  probe->watchClosely(trigger);
  probe->watchClosely(trigger);
  probe->discardEvents();
  for (int take = 0; take < 2; ++take) {
    std::vector<std::string> names;
    EXPECT_TRUE(probe->takeAccessedFiles(&names));
    EXPECT_EQ(names, std::vector<std::string>{trigger}) << take;
  }
  auto stop = platform::systemClock().createStopEvent();
  probe->beginPass(false);
  platform::ProbedFile seen;
  ASSERT_TRUE(probe->probeFile(trigger, &seen));
  DWORD start = GetTickCount();
  EXPECT_EQ(platform::WaitResult::kTimedOut, probe->waitForAccess(*stop, 300));
  EXPECT_GE(GetTickCount() - start, 250u);
  std::thread read([&] {
    Sleep(200);
    EXPECT_EQ(0, platform::systemProcessRunner().runAndWait({reader, {"read", trigger}, {}}).exitCode);
  });
  start = GetTickCount();
  EXPECT_EQ(platform::WaitResult::kTimedOut, probe->waitForAccess(*stop, 20000));
  EXPECT_LT(GetTickCount() - start, 10000u);
  read.join();
  stop->set();
  EXPECT_EQ(platform::WaitResult::kSignalled, probe->waitForAccess(*stop, 20000));
}

// The names the probe hands out within a few seconds (until there are atLeast;
// 300 ms for none), each once, sorted.
std::vector<std::string> namedSoon(platform::AccessProbe& probe, std::size_t atLeast) {
  std::vector<std::string> names;
  for (int i = 0; i < (atLeast == 0 ? 15 : 250); ++i) {
    Sleep(20);  // reports come a little later
    std::vector<std::string> taken;
    EXPECT_TRUE(probe.takeAccessedFiles(&taken));
    names.insert(names.end(), taken.begin(), taken.end());
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    if (atLeast > 0 && names.size() >= atLeast) break;
  }
  return names;
}

// The change reports of each folder watched name the files in it written,
// made or moved, each only at the next take. (Under Wine a time set, a read
// and a folder removed are not reported.)
TEST(Win32AccessProbe, ReportsNameTheFilesChangedInTheFoldersWatched) {
  auto probe = platform::createAccessProbe();
  testing_support::TempDir dir;
  std::string song = dir.write("Kitchen\\song.mp3", "x");
  std::string top = dir.write("top.mp3", "z");
  ASSERT_TRUE(probe->watchDirectory(dir.path()));
  ASSERT_TRUE(probe->watchDirectory(dir.file("Kitchen")));
  EXPECT_NE(probe->takeNotice().find("Windows reports no reads: a trigger playlist read in " + dir.path()),
            std::string::npos);
  std::ofstream(song, std::ios::binary | std::ios::app) << "before";
  Sleep(100);
  probe->discardEvents();
  EXPECT_EQ(namedSoon(*probe, 0), std::vector<std::string>{}) << "a report from before the discard";
  struct Case {
    const char* what;
    std::function<void()> action;
    std::vector<std::string> named;
  } cases[] = {
      {"written", [&] { std::ofstream(song, std::ios::binary | std::ios::app) << "x"; }, {song}},
      {"written in the top folder", [&] { std::ofstream(top, std::ios::binary | std::ios::app) << "x"; }, {top}},
      {"made", [&] { std::ofstream(dir.file("Kitchen\\new.mp3")) << "n"; }, {dir.file("Kitchen\\new.mp3")}},
      {"moved", [&] { EXPECT_TRUE(MoveFileA(song.c_str(), (song + ".old").c_str())); }, {song, song + ".old"}},
  };
  for (Case& c : cases) {
    c.action();
    std::sort(c.named.begin(), c.named.end());
    EXPECT_EQ(namedSoon(*probe, c.named.size()), c.named) << c.what;
    EXPECT_EQ(namedSoon(*probe, 0), std::vector<std::string>{}) << c.what << ", named again";
  }
  EXPECT_EQ(probe->takeNotice(), "");
}

TEST(Win32AccessProbe, FailsForMissingFilesDirectoriesAndFilesLockedAgainstReading) {
  auto probe = platform::createAccessProbe();
  testing_support::TempDir dir;
  // A marker: the three failing calls below must leave it as it is.
  std::time_t seen = 7;
  platform::Result missing = probe->lastAccessTime(dir.file("missing.m3u"), &seen);
  EXPECT_EQ(platform::Outcome::kNotFound, missing.outcome);
  EXPECT_EQ(platform::systemErrorText(ERROR_FILE_NOT_FOUND), missing.reason);
  // Windows opens a directory only with a special flag, which the probe does not pass, so the
  // folder is refused rather than missing.
  EXPECT_EQ(platform::Outcome::kFailed, probe->lastAccessTime(dir.path(), &seen).outcome);
  std::string locked = dir.write("locked.m3u", "x");
  // Share mode 0 refuses other opens until this handle is closed.
  HANDLE holder = CreateFileA(locked.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, holder);
  EXPECT_EQ(platform::systemErrorText(ERROR_SHARING_VIOLATION), probe->lastAccessTime(locked, &seen).reason);
  CloseHandle(holder);
  EXPECT_EQ(7, seen);
  EXPECT_TRUE(probe->lastAccessTime(locked, &seen));
}

}  // namespace
