/*
 * Runs the Windows file system object on real files in temporary folders. The tests cover
 * listings, byte-for-byte reading and writing, opening a file that is being written, the outcome
 * and reason of each kind of failure, and appends from two threads at once. They share the one
 * object that systemFileSystem() returns, so the append test also exercises the lock inside it.
 */
#include "platform/file_system.h"

#include <windows.h>  // CreateFileA()

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "platform/system_error.h"
#include "testing/temp_dir.h"

namespace {

using testing_support::TempDir;

// Sorted, because the system promises no order for a listing; the backslash added to a directory
// lets one string show both name and kind.
std::vector<std::string> names(const std::vector<platform::DirEntry>& entries) {
  std::vector<std::string> list;
  for (const auto& entry : entries) list.push_back(entry.name + (entry.isDirectory ? "\\" : ""));
  std::sort(list.begin(), list.end());
  return list;
}

TEST(Win32FileSystem, ListsADirectoryGivenWithOrWithoutItsClosingBackslash) {
  TempDir dir;
  dir.write("song.mp3", "x");
  dir.write("Kitchen\\!trigger.m3u", "x");
  std::filesystem::create_directory(dir.file("empty"));
  platform::FileSystem& fs = platform::systemFileSystem();
  std::vector<platform::DirEntry> plain;
  std::vector<platform::DirEntry> closed;
  ASSERT_TRUE(fs.listDirectory(dir.path(), &plain));
  ASSERT_TRUE(fs.listDirectory(dir.path() + "\\", &closed));
  // Plain byte order: "..\" comes before ".\" because a dot sorts before a backslash, and
  // "Kitchen" before "empty" because capitals sort before small letters.
  EXPECT_EQ((std::vector<std::string>{"..\\", ".\\", "Kitchen\\", "empty\\", "song.mp3"}), names(plain));
  EXPECT_EQ(names(plain), names(closed));
  // plain still holds the five entries from above, so this also shows that a failed listing
  // empties it.
  EXPECT_FALSE(fs.listDirectory(dir.file("nowhere"), &plain));
  EXPECT_TRUE(plain.empty());
}

TEST(Win32FileSystem, KeepsBytesAsTheyAreAndOpensFilesOthersWrite) {
  TempDir dir;
  platform::FileSystem& fs = platform::systemFileSystem();
  std::string path = dir.file("pl.txt");
  // Holds both a CR LF and a lone LF, so a text-mode translation in either direction would change
  // the bytes.
  ASSERT_TRUE(fs.writeFile(path, "song\r\nRock\\Song.mp3\n"));
  std::string content;
  ASSERT_TRUE(fs.readFile(path, &content));
  EXPECT_EQ("song\r\nRock\\Song.mp3\n", content);
  // This writer lets others read only. The open below works because it asks for read access alone
  // and itself shares writing.
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(INVALID_HANDLE_VALUE, writer);
  EXPECT_TRUE(fs.canOpenForReading(path));
  CloseHandle(writer);
}

// Each failure says what the system said, and a missing file is told apart from
// one that is there but refused.
TEST(Win32FileSystem, FailuresCarryTheSystemsReason) {
  TempDir dir;
  platform::FileSystem& fs = platform::systemFileSystem();
  std::string folder = dir.file("folder");
  std::filesystem::create_directory(folder);
  std::string plain = dir.write("plain.txt", "x");
  std::string content;
  std::vector<platform::DirEntry> entries;
  // The calls run while the array is filled, in the order written, and each Result keeps its own
  // reason, so a later call cannot disturb an earlier one's error.
  struct Case {
    const char* what;
    platform::Result result;
    platform::Outcome outcome;
    int error;
  } cases[] = {
      {"read of a missing file", fs.readFile(dir.file("none.txt"), &content), platform::Outcome::kNotFound,
       ERROR_FILE_NOT_FOUND},
      {"delete of a missing file", fs.deleteFile(dir.file("none.txt")), platform::Outcome::kNotFound,
       ERROR_FILE_NOT_FOUND},
      {"write below a missing folder", fs.writeFile(dir.file("none\\b.txt"), "x"), platform::Outcome::kNotFound,
       ERROR_PATH_NOT_FOUND},
      {"write over a folder", fs.writeFile(folder, "x"), platform::Outcome::kFailed, ERROR_ACCESS_DENIED},
      {"listing of a missing folder", fs.listDirectory(dir.file("none"), &entries), platform::Outcome::kNotFound,
       ERROR_PATH_NOT_FOUND},
      {"rename of a missing file", fs.renameFile(dir.file("none.txt"), plain), platform::Outcome::kNotFound,
       ERROR_FILE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.outcome, c.result.outcome) << c.what;
    EXPECT_EQ(platform::systemErrorText(c.error), c.result.reason) << c.what;
  }
}

TEST(Win32FileSystem, AppendsOfTwoThreadsStayWhole) {
  TempDir dir;
  std::string path = dir.file("sentrel.log");
  auto writeLines = [&](char c) {
    std::string line = std::string(99, c) + "\n";
    for (int i = 0; i < 200; ++i) platform::systemFileSystem().appendToFile(path, line);
  };
  std::thread first(writeLines, 'a');
  std::thread second(writeLines, 'b');
  first.join();
  second.join();
  std::string content;
  ASSERT_TRUE(platform::systemFileSystem().readFile(path, &content));
  ASSERT_EQ(400u * 100u, content.size());
  // The order of the threads' lines is free, but each 100-byte slot must hold one letter 99 times
  // and a newline; a line broken into by the other thread would not match its first byte.
  for (std::size_t at = 0; at < content.size(); at += 100) {
    ASSERT_EQ(std::string(99, content[at]) + "\n", content.substr(at, 100)) << "at byte " << at;
  }
}

}  // namespace
