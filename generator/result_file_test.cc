/*
 * Checks how the result word is cut from a file's text, which words count as success, and that
 * each word the generator writes survives a trip through a real file. The last test uses a fake
 * file system to tell a missing file from an empty one.
 */
#include "generator/result_file.h"

#include <gtest/gtest.h>

#include "platform/file_system.h"
#include "testing/fake_file_system.h"
#include "testing/temp_dir.h"

namespace generator {
namespace {

TEST(GeneratorResultFile, ReadsTheFirstLineAsTheWord) {
  struct Case {
    std::string text;
    std::string word;
    // Trailing blanks are kept, so "success " fails, and an empty first line hides a success on
    // the second. Of 300 characters, 254 remain.
    bool success;
  } cases[] = {
      {"success\r\n", "success", true},
      {"SUCCESS\r\n", "SUCCESS", true},
      {"success", "success", true},
      {"success\n", "success", true},
      {"success\r\nnot found\r\n", "success", true},
      {"not mixable\r\n", "not mixable", false},
      {"not found\r\n", "not found", false},
      {"", "", false},
      {"\r\nsuccess\r\n", "", false},
      {"success \r\n", "success ", false},
      {std::string(300, 'x') + "\r\n", std::string(254, 'x'), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.word, resultWordOf(c.text)) << c.text;
    EXPECT_EQ(c.success, isSuccessResult(resultWordOf(c.text))) << c.text;
  }
}

TEST(GeneratorResultFile, WritesTheWordWithCrLf) {
  testing_support::TempDir dir;
  platform::FileSystem& files = platform::systemFileSystem();
  std::string path = dir.file(GeneratorResultFile);
  for (const char* word : {kResultSuccess, kResultNotMixable, kResultNotFound}) {
    ASSERT_TRUE(writeResultFile(files, path, word));
    std::string bytes;
    ASSERT_TRUE(files.readFile(path, &bytes));
    EXPECT_EQ(std::string(word) + "\r\n", bytes);
    std::string back;
    ASSERT_TRUE(readResultWord(files, path, &back));
    EXPECT_EQ(word, back);
  }
  EXPECT_FALSE(writeResultFile(files, dir.file("missing/plresult.txt"), kResultSuccess));
}

TEST(GeneratorResultFile, AMissingFileHasNoWord) {
  testing_support::FakeFileSystem files;
  // Starts with a word in place to show that a failed read clears it.
  std::string word = "stale";
  EXPECT_FALSE(readResultWord(files, "/x/plresult.txt", &word));
  EXPECT_EQ("", word);
  files.files["/x/plresult.txt"] = "";
  // An empty file reads without error, so the caller must check the word as well as the read.
  EXPECT_TRUE(readResultWord(files, "/x/plresult.txt", &word));
  EXPECT_FALSE(isSuccessResult(word));
  EXPECT_STREQ("plresult.txt", GeneratorResultFile);
}

}  // namespace
}  // namespace generator
