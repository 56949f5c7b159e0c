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

TEST(SystemFileSystem, OpeningANamedPipeDoesNotWaitForAWriter) {
  TempDir dir;
  std::string pipe = dir.file("player.fifo");
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0644));
  EXPECT_TRUE(platform::systemFileSystem().canOpenForReading(pipe));
}

}  // namespace
