#include "platform/read_only_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "testing/temp_dir.h"

namespace {

using testing_support::TempDir;

// size bytes of counting ("0,1,2,..."), so that a stretch read from the wrong
// place shows.
std::string numbered(std::size_t size) {
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < size; ++i) bytes += std::to_string(i) + ",";
  bytes.resize(size);
  return bytes;
}

// What readAt gives at offset for length bytes ("" with count -1 when it fails).
std::string readAt(platform::ReadOnlyFile& file, std::int64_t offset, std::int64_t length) {
  std::string buffer(static_cast<std::size_t>(length), '\0');
  const std::int64_t count = file.readAt(offset, &buffer[0], length);
  EXPECT_GE(count, 0);
  buffer.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
  return buffer;
}

TEST(ReadOnlyFile, ReadsAnyStretchInAnyOrder) {
  TempDir dir;
  const std::string content = numbered(10000);
  std::unique_ptr<platform::ReadOnlyFile> file;
  ASSERT_TRUE(platform::openReadOnlyFile(dir.write("song.mp3", content), &file));
  ASSERT_NE(nullptr, file);
  EXPECT_EQ(10000, file->size());
  struct Case {
    std::int64_t offset, length;
    std::string expected;
  } cases[] = {
      {9990, 10, content.substr(9990)},    // the end first
      {0, 10000, content},                 // all of it
      {4095, 2, content.substr(4095, 2)},  // across a page
      {9995, 100, content.substr(9995)},   // across the end: what is there
      {10000, 5, ""},                      // at the end
      {20000, 5, ""},                      // past it
      {17, 0, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, readAt(*file, c.offset, c.length)) << c.offset << " " << c.length;
  }
}

// A scan reads files while others copy, rename and delete them.
TEST(ReadOnlyFile, OthersMayRenameGrowAndDeleteTheOpenFile) {
  TempDir dir;
  const std::string path = dir.write("song.flac", "0123456789");
  std::unique_ptr<platform::ReadOnlyFile> file;
  ASSERT_TRUE(platform::openReadOnlyFile(path, &file));
  std::ofstream(path, std::ios::binary | std::ios::app) << "abc";
  EXPECT_EQ(10, file->size()) << "the size at the open";
  EXPECT_EQ("89abc", readAt(*file, 8, 100));
  std::error_code error;
  std::filesystem::rename(path, dir.file("moved.flac"), error);
  EXPECT_FALSE(error) << error.message();
  std::filesystem::remove(dir.file("moved.flac"), error);
  EXPECT_FALSE(error) << error.message();
  EXPECT_EQ("0123", readAt(*file, 0, 4));
}

TEST(ReadOnlyFile, RefusesWhatIsNoFileWithTheSystemsReason) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("folder"));
  std::unique_ptr<platform::ReadOnlyFile> file;
  platform::Result missing = platform::openReadOnlyFile(dir.file("missing.mp3"), &file);
  EXPECT_EQ(platform::Outcome::kNotFound, missing.outcome);
  EXPECT_FALSE(missing.reason.empty());
  EXPECT_EQ(nullptr, file);
  platform::Result folder = platform::openReadOnlyFile(dir.file("folder"), &file);
  EXPECT_EQ(platform::Outcome::kFailed, folder.outcome);
  EXPECT_FALSE(folder.reason.empty());
  EXPECT_EQ(nullptr, file);
}

// Names outside ASCII are UTF-8 on every system.
TEST(ReadOnlyFile, OpensUtf8Names) {
  TempDir dir;
  const std::string name = "Bj\xc3\xb6rk \xe2\x80\x93 J\xc3\xb3ga.ogg";
  std::ofstream(std::filesystem::u8path(dir.file(name)), std::ios::binary) << "OggS";
  std::unique_ptr<platform::ReadOnlyFile> file;
  ASSERT_TRUE(platform::openReadOnlyFile(dir.file(name), &file));
  EXPECT_EQ("OggS", readAt(*file, 0, 4));
}

}  // namespace
