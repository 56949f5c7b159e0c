#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>  // mkfifo()

#include "testing/temp_dir.h"

namespace {

using testing_support::TempDir;

TEST(SystemFileSystem, WritesAppendsReadsAndDeletes) {
  TempDir dir;
  platform::FileSystem& fs = platform::systemFileSystem();
  std::string path = dir.file("a.txt");
  EXPECT_FALSE(fs.canOpenForReading(path));
  EXPECT_TRUE(fs.writeFile(path, "one\r\n"));
  EXPECT_TRUE(fs.appendToFile(path, "two\n"));
  std::string content;
  EXPECT_TRUE(fs.readFile(path, &content));
  EXPECT_EQ("one\r\ntwo\n", content);
  EXPECT_TRUE(fs.writeFile(path, "x"));
  EXPECT_TRUE(fs.readFile(path, &content));
  EXPECT_EQ("x", content);
  EXPECT_TRUE(fs.canOpenForReading(path));
  EXPECT_TRUE(fs.deleteFile(path));
  EXPECT_FALSE(fs.deleteFile(path));
  EXPECT_FALSE(fs.readFile(path, &content));
  EXPECT_FALSE(fs.writeFile(dir.file("missing/b.txt"), "x"));
  EXPECT_FALSE(fs.appendToFile(dir.file("missing/b.txt"), "x"));
}

// Each failure says what the system said, and a missing file is told apart from
// one that is there but refused.
TEST(SystemFileSystem, FailuresCarryTheSystemsReason) {
  TempDir dir;
  platform::FileSystem& fs = platform::systemFileSystem();
  std::string folder = dir.file("folder");
  std::filesystem::create_directory(folder);
  std::string plain = dir.write("plain.txt", "x");
  std::string content;
  std::vector<platform::DirEntry> entries;
  struct Case {
    const char* what;
    platform::Result result;
    platform::Outcome outcome;
    const char* reason;
  } cases[] = {
      {"read of a missing file", fs.readFile(dir.file("none.txt"), &content), platform::Outcome::kNotFound,
       "No such file or directory"},
      {"delete of a missing file", fs.deleteFile(dir.file("none.txt")), platform::Outcome::kNotFound,
       "No such file or directory"},
      {"write below a file", fs.writeFile(plain + "/b.txt", "x"), platform::Outcome::kNotFound, "Not a directory"},
      {"write over a folder", fs.writeFile(folder, "x"), platform::Outcome::kFailed, "Is a directory"},
      {"append to a folder", fs.appendToFile(folder, "x"), platform::Outcome::kFailed, "Is a directory"},
      {"delete of a folder", fs.deleteFile(folder), platform::Outcome::kFailed, "Is a directory"},
      {"read of a folder", fs.readFile(folder, &content), platform::Outcome::kFailed, "Is a directory"},
      {"listing of a file", fs.listDirectory(plain, &entries), platform::Outcome::kNotFound, "Not a directory"},
      {"rename of a missing file", fs.renameFile(dir.file("none.txt"), plain), platform::Outcome::kNotFound,
       "No such file or directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.outcome, c.result.outcome) << c.what;
    EXPECT_EQ(c.reason, c.result.reason) << c.what;
  }
  EXPECT_TRUE(fs.readFile(plain, &content).reason.empty());
}

TEST(SystemFileSystem, ListsEntriesWithTheirDirectoryFlag) {
  TempDir dir;
  dir.write("song.mp3", "x");
  dir.write("Kitchen/!trigger.m3u", "x");
  std::filesystem::create_directory(dir.file("empty"));
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::systemFileSystem().listDirectory(dir.path(), &entries));
  auto flag = [&](const std::string& name) {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
    return it == entries.end() ? -1 : int(it->isDirectory);
  };
  EXPECT_EQ(0, flag("song.mp3"));
  EXPECT_EQ(1, flag("Kitchen"));
  EXPECT_EQ(1, flag("empty"));
  EXPECT_FALSE(platform::systemFileSystem().listDirectory(dir.file("nowhere"), &entries));
  EXPECT_TRUE(entries.empty());
}

TEST(SystemFileSystem, RenameReplacesTheTargetWhole) {
  TempDir dir;
  platform::FileSystem& fs = platform::systemFileSystem();
  std::string from = dir.write("list.m3u.part", "new");
  std::string to = dir.write("list.m3u", "old and longer");
  ASSERT_TRUE(fs.renameFile(from, to));
  std::string content;
  EXPECT_TRUE(fs.readFile(to, &content));
  EXPECT_EQ("new", content);
  EXPECT_FALSE(fs.canOpenForReading(from));
  EXPECT_FALSE(fs.renameFile(from, to));
  EXPECT_FALSE(fs.renameFile(to, dir.file("missing/list.m3u")));
  EXPECT_TRUE(fs.canOpenForReading(to));
}

}  // namespace

namespace {

TEST(SystemFileSystem, OpeningANamedPipeDoesNotWaitForAWriter) {
  TempDir dir;
  std::string pipe = dir.file("player.fifo");
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0644));
  EXPECT_TRUE(platform::systemFileSystem().canOpenForReading(pipe));
}

}  // namespace
