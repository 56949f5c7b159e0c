#include "monitor/monitored_file_table.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace monitor {
namespace {

std::vector<std::string> walk(MonitoredFileTable& table) {
  std::vector<std::string> paths;
  table.rewind();
  while (const char* path = table.next()) paths.push_back(path);
  return paths;
}

TEST(MonitoredFileTable, EmptyTableWalksNothing) {
  MonitoredFileTable table;
  // Asking before any rewind gives null, just like asking at the end of a walk.
  EXPECT_EQ(table.next(), nullptr);
  table.rewind();
  EXPECT_EQ(table.next(), nullptr);
  EXPECT_EQ(table.count(), 0);
  EXPECT_EQ(table.find("/a"), nullptr);
}

TEST(MonitoredFileTable, WalksInInsertionOrderAndStaysAtTheEnd) {
  MonitoredFileTable table;
  table.add("/m/b");
  table.add("/m/a");
  // A null path is ignored, so the count below is 3 and the walk has no gap.
  table.add(nullptr);
  table.add("/m/c");
  EXPECT_EQ(table.count(), 3);
  EXPECT_EQ(walk(table), (std::vector<std::string>{"/m/b", "/m/a", "/m/c"}));
  EXPECT_EQ(table.next(), nullptr);
  EXPECT_EQ(table.next(), nullptr);
  table.add("/m/d");  // a walk that is over stays over
  EXPECT_EQ(table.next(), nullptr);
  table.rewind();
  EXPECT_STREQ(table.next(), "/m/b");
}

TEST(MonitoredFileTable, KeepsItsOwnCopyOfEachPath) {
  MonitoredFileTable table;
  std::string path = "/m/song.mp3";
  table.add(path.c_str());
  // Overwrites the caller's text; a table that kept the caller's pointer would now show the other
  // path or read freed memory.
  path = "/x/other.mp3";
  table.rewind();
  EXPECT_STREQ(table.next(), "/m/song.mp3");
  EXPECT_NE(table.find("/m/song.mp3"), nullptr);
}

TEST(MonitoredFileTable, LookupsFoldOnlyAsciiLetters) {
  MonitoredFileTable table;
  table.add("/m/Kitchen/Song\xc4.mp3");
  table.find("/m/Kitchen/Song\xc4.mp3")->accessTime = 42;
  const std::pair<const char*, bool> cases[] = {
      {"/M/KITCHEN/SONG\xc4.MP3", true},
      {"/m/kitchen/song\xc4.mp3", true},
      {"/m/kitchen/song\xe4.mp3", false},  // no folding beyond A-Z
      {"/m/Kitchen/Song\xc4.mp3 ", false},
      {"/m/unknown", false},
  };
  for (const auto& c : cases) {
    FileEntry* found = table.find(c.first);
    EXPECT_EQ(found != nullptr, c.second) << c.first;
    if (found != nullptr) {
      EXPECT_EQ(found->accessTime, 42) << c.first;
    }
  }
  EXPECT_EQ(table.find(nullptr), nullptr);
  EXPECT_EQ(table.count(), 1);
}

TEST(MonitoredFileTable, FirstEntryOfADuplicatePathWinsAndTheOthersFollowIt) {
  MonitoredFileTable table;
  table.add("/m/a");
  table.add("/m/x");
  table.add("/M/A");
  table.add("/m/A");
  EXPECT_EQ(table.count(), 4);
  table.find("/m/a")->accessTime = 9;
  FileEntry* first = table.find("/M/A");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->path, "/m/a");
  EXPECT_EQ(first->accessTime, 9);
  EXPECT_EQ(table.entry(2).accessTime, 0);
  // A pass that is handed one spelling reaches every entry of the path.
  std::vector<std::uint32_t> same;
  for (std::uint32_t i = table.indexOf("/m/a"); i != MonitoredFileTable::kNoEntry; i = table.entry(i).nextSameName) {
    same.push_back(i);
  }
  EXPECT_EQ(same, (std::vector<std::uint32_t>{0, 2, 3}));
  EXPECT_EQ(table.entry(1).nextSameName, MonitoredFileTable::kNoEntry);
  EXPECT_EQ(table.indexOf("/m/b"), MonitoredFileTable::kNoEntry);
}

TEST(MonitoredFileTable, LookupsLeaveTheWalkWhereItWas) {
  MonitoredFileTable table;
  table.add("/m/a");
  table.add("/m/b");
  table.rewind();
  EXPECT_STREQ(table.next(), "/m/a");
  table.find("/m/b");
  table.find("/m/a");
  EXPECT_STREQ(table.next(), "/m/b");
}

TEST(MonitoredFileTable, LongPathsAndManyEntriesStayIntact) {
  MonitoredFileTable table;
  std::vector<std::string> paths;
  for (int i = 0; i < 3000; ++i) paths.push_back("/m/d" + std::to_string(i % 7) + "/f" + std::to_string(i));
  paths.push_back("/m/" + std::string(40000, 'x'));
  for (const std::string& path : paths) table.add(path.c_str());
  for (std::size_t i = 0; i < paths.size(); ++i) table.find(paths[i].c_str())->accessTime = int(i);
  EXPECT_EQ(walk(table), paths);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ASSERT_EQ(table.find(paths[i].c_str())->accessTime, int(i));
  }
}

}  // namespace
}  // namespace monitor
