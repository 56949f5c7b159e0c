/*
 * Checks the machine's real file system through the FileSystem interface, each test in a temporary
 * directory of its own. The tests go from writing, appending and deleting one file, through
 * listing a folder with a link in it, to renaming over an existing file. Steps within a test build
 * on the files that earlier steps left, so their order matters.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "testing/directory_link.h"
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
  // One byte over the nine already there: reading back just "x" shows that the old content was cut
  // off.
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

TEST(SystemFileSystem, ListsEntriesWithTheirDirectoryAndLinkFlags) {
  TempDir dir;
  dir.write("song.mp3", "x");
  dir.write("Kitchen/!trigger.m3u", "x");
  std::filesystem::create_directory(dir.file("empty"));
  ASSERT_TRUE(testing_support::makeDirectoryLink("Kitchen", dir.file("linked")));
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::systemFileSystem().listDirectory(dir.path(), &entries));
  // -1: not listed; else 1 for a directory, plus 2 for a link.
  auto flags = [&](const std::string& name) {
    // Looked up by name, since the listing comes in the system's order and may hold "." and "..".
    auto it = std::find_if(entries.begin(), entries.end(), [&](const auto& e) { return e.name == name; });
    return it == entries.end() ? -1 : int(it->isDirectory) + 2 * int(it->isLink);
  };
  EXPECT_EQ(0, flags("song.mp3"));
  EXPECT_EQ(1, flags("Kitchen"));
  EXPECT_EQ(1, flags("empty"));
  // A link to a directory sets both flags: 1 + 2 * 1 = 3.
  EXPECT_EQ(3, flags("linked"));
  // entries still holds the first listing here, so finding it empty afterwards proves that the
  // failed call cleared it.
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
  // from went away with the first rename, so this one has no source.
  EXPECT_FALSE(fs.renameFile(from, to));
  EXPECT_FALSE(fs.renameFile(to, dir.file("missing/list.m3u")));
  EXPECT_TRUE(fs.canOpenForReading(to));
}

}  // namespace
