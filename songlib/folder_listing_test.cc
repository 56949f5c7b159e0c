#include "songlib/folder_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "testing/directory_link.h"
#include "testing/temp_dir.h"

namespace songlib {
namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;

bool endsWithMp3(const std::string& name) { return name.size() > 4 && name.compare(name.size() - 4, 4, ".mp3") == 0; }

// A tree of folders within folders, some empty, with files of other kinds among
// the songs and a link to a folder of the tree.
class FolderListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int a = 0; a < 6; ++a) {
      for (int b = 0; b < 4; ++b) {
        const std::string folder = "music/" + std::to_string(a) + "/" + std::to_string(b);
        for (int c = 0; c < 3; ++c) dir_.write(folder + "/" + std::to_string(c) + ".mp3", std::string(c, 'x'));
        dir_.write(folder + "/cover.jpg", "x");
      }
      dir_.write("music/" + std::to_string(a) + ".mp3", "top");
      fs::create_directories(dir_.file("music/" + std::to_string(a) + "/empty/deeper"));
    }
    // Where the system makes one: a listing that followed a symbolic link would
    // list music/0 twice.
    testing_support::makeDirectoryLink(dir_.file("music/0"), dir_.file("music/link"));
  }

  // The songs as a recursive walk of std::filesystem meets them.
  std::vector<std::string> walked() const {
    std::vector<std::string> paths;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(dir_.file("music"))) {
      if (entry.is_regular_file() && endsWithMp3(entry.path().filename().string())) {
        paths.push_back(entry.path().u8string());
      }
    }
    return paths;
  }

  TempDir dir_;
};

TEST_F(FolderListingTest, FindsTheSongsARecursiveWalkFindsWhateverTheThreads) {
  // 78 songs, and those of music/0 again where std::filesystem takes the link
  // for a folder (a Windows junction).
  std::vector<std::string> expected = walked();
  ASSERT_TRUE(expected.size() == 6u * 13 || expected.size() == 6u * 13 + 12) << expected.size();
  std::sort(expected.begin(), expected.end());
  for (unsigned threads : {1u, 2u, 8u}) {
    FolderTree tree = listFolderTree(fs::u8path(dir_.file("music")), threads, endsWithMp3);
    std::vector<std::string> listed;
    for (const ListedFile& file : tree.files) listed.push_back(file.path);
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(expected, listed) << threads << " threads";
    EXPECT_TRUE(tree.failures.empty());
  }
}

TEST_F(FolderListingTest, EachFileCarriesTheSizeAndTimeOfItsOwn) {
  fs::last_write_time(dir_.file("music/3/2/1.mp3"), fs::last_write_time(dir_.file("music/3/2/1.mp3")) -
                                                        std::chrono::hours(30));
  FolderTree tree = listFolderTree(fs::u8path(dir_.file("music")), 4, endsWithMp3);
  ASSERT_FALSE(tree.files.empty());
  for (const ListedFile& file : tree.files) {
    EXPECT_FALSE(file.error) << file.path;
    EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(fs::u8path(file.path))), file.size) << file.path;
    EXPECT_EQ(fs::last_write_time(fs::u8path(file.path)), file.modified) << file.path;
  }
}

TEST_F(FolderListingTest, AFolderThatCannotBeListedIsNamed) {
  FolderTree tree = listFolderTree(fs::u8path(dir_.file("gone")), 4, endsWithMp3);
  EXPECT_TRUE(tree.files.empty());
  ASSERT_EQ(1u, tree.failures.size());
  EXPECT_EQ(dir_.file("gone"), tree.failures[0].first);
  EXPECT_TRUE(tree.failures[0].second);
}

}  // namespace
}  // namespace songlib
