#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>  // mkfifo()

#include "testing/temp_dir.h"

namespace {

using testing_support::TempDir;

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

// A program's own files are written where they are named: a symbolic link put in
// their place (by whoever may write the folder) is refused, and neither the file
// it points to nor a missing one it names is written.
TEST(SystemFileSystem, NeverWritesThroughASymbolicLink) {
  TempDir dir;
  platform::FileSystem& fs = platform::systemFileSystem();
  std::string target = dir.write("elsewhere.txt", "keep");
  std::string link = dir.file("sentrel.log");
  std::string dangling = dir.file("pl.txt");
  std::filesystem::create_symlink(target, link);
  std::filesystem::create_symlink(dir.file("made.txt"), dangling);
  const platform::Result results[] = {fs.writeFile(link, "x"), fs.appendToFile(link, "x"),
                                      fs.writeFile(dangling, "x"), fs.appendToFile(dangling, "x")};
  for (const platform::Result& result : results) {
    EXPECT_EQ(platform::Outcome::kFailed, result.outcome);
    EXPECT_EQ("it is a symbolic link, which is not followed (remove it)", result.reason);
  }
  std::string content;
  EXPECT_TRUE(fs.readFile(target, &content));
  EXPECT_EQ("keep", content);
  EXPECT_FALSE(std::filesystem::exists(dir.file("made.txt")));
  // Reading follows links: settings may well be one.
  EXPECT_TRUE(fs.readFile(link, &content));
}

// What is not a plain file is no log of an earlier run: a device named as the
// log (/dev/null), a pipe, a link or a folder stays (neither deleted nor kept
// as the previous log), and writing to a pipe that nobody reads fails at once
// instead of waiting.
TEST(SystemFileSystem, DeletesAndRenamesOnlyPlainFilesAndNeverWaitsForAPipe) {
  TempDir dir;
  platform::FileSystem& fs = platform::systemFileSystem();
  std::string plain = dir.write("sentrel.log", "last run");
  std::string pipe = dir.file("pipe.log");
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0644));
  std::string link = dir.file("link.log");
  std::filesystem::create_symlink(plain, link);
  std::string folder = dir.file("folder.log");
  std::filesystem::create_directory(folder);
  for (const std::string& other : {pipe, link, folder}) {
    platform::Result deleted = fs.deletePlainFile(other);
    EXPECT_EQ(platform::Outcome::kFailed, deleted.outcome) << other;
    EXPECT_EQ("it is not a plain file, so it stays", deleted.reason) << other;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(other))) << other;
    platform::Result renamed = fs.renamePlainFile(other, dir.file("kept.log"));
    EXPECT_EQ("it is not a plain file, so it stays", renamed.reason) << other;
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(other))) << other;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("kept.log")));
  EXPECT_EQ(platform::Outcome::kNotFound, fs.renamePlainFile(dir.file("none.log"), dir.file("kept.log")).outcome);
  EXPECT_EQ(platform::Outcome::kNotFound, fs.deletePlainFile(dir.file("none.log")).outcome);
  EXPECT_TRUE(fs.deletePlainFile(plain));
  EXPECT_FALSE(std::filesystem::exists(plain));
  EXPECT_FALSE(fs.appendToFile(pipe, "line\n"));
  EXPECT_FALSE(fs.writeFile(pipe, "job"));
}

TEST(SystemFileSystem, OpeningANamedPipeDoesNotWaitForAWriter) {
  TempDir dir;
  std::string pipe = dir.file("player.fifo");
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0644));
  EXPECT_TRUE(platform::systemFileSystem().canOpenForReading(pipe));
}

}  // namespace
