#include "platform/read_only_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>  // mkfifo()

#include "testing/temp_dir.h"

namespace {

// A named pipe in a music folder is refused at once, never waited for.
TEST(ReadOnlyFile, RefusesANamedPipeWithoutWaiting) {
  testing_support::TempDir dir;
  const std::string pipe = dir.file("song.mp3");
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
  std::unique_ptr<platform::ReadOnlyFile> file;
  platform::Result result = platform::openReadOnlyFile(pipe, &file);
  EXPECT_FALSE(result);
  EXPECT_EQ("not a regular file", result.reason);
  EXPECT_EQ(nullptr, file);
}

}  // namespace
