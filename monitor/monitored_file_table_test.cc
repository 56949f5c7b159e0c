#include "monitor/monitored_file_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace monitor {
namespace {

std::vector<std::string> walk(MonitoredFileTable& table) {
  std::vector<std::string> paths;
  table.rewind();
  while (const char* path = table.next()) paths.push_back(path);
  return paths;
}

std::vector<std::string> attributeNames(const MonitoredFileTable& table, const char* path) {
  std::vector<std::string> names;
  for (TableEntry* entry = table.find(path)->firstChild; entry != nullptr; entry = entry->next) {
    names.push_back(entry->name);
  }
  return names;
}

TEST(MonitoredFileTable, EmptyTableWalksNothing) {
  MonitoredFileTable table;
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
  table.add(nullptr);
  table.add("/m/c");
  EXPECT_EQ(table.count(), 3);
  EXPECT_EQ(walk(table), (std::vector<std::string>{"/m/b", "/m/a", "/m/c"}));
  EXPECT_EQ(table.next(), nullptr);
  EXPECT_EQ(table.next(), nullptr);
  table.rewind();
  EXPECT_STREQ(table.next(), "/m/b");
}

TEST(MonitoredFileTable, KeepsItsOwnCopyOfEachPath) {
  MonitoredFileTable table;
  std::string path = "/m/song.mp3";
  table.add(path.c_str());
  path = "/x/other.mp3";
  table.rewind();
  EXPECT_STREQ(table.next(), "/m/song.mp3");
  EXPECT_NE(table.find("/m/song.mp3"), nullptr);
}

TEST(MonitoredFileTable, LookupsFoldOnlyAsciiLetters) {
  MonitoredFileTable table;
  table.add("/m/Kitchen/Song\xc4.mp3");
  table.setAttribute("/m/Kitchen/Song\xc4.mp3", "accessTime", 42);
  struct Case {
    const char* path;
    const char* attribute;
    std::int32_t expected;
  };
  const Case cases[] = {
      {"/M/KITCHEN/SONG\xc4.MP3", "ACCESSTIME", 42},
      {"/m/kitchen/song\xc4.mp3", "accesstime", 42},
      {"/m/kitchen/song\xe4.mp3", "accessTime", 0},  // no folding beyond A-Z
      {"/m/Kitchen/Song\xc4.mp3 ", "accessTime", 0},
      {"/m/Kitchen/Song\xc4.mp3", "accessTim", 0},
      {"/m/unknown", "accessTime", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(table.getAttribute(c.path, c.attribute), c.expected) << c.path << " " << c.attribute;
  }
}

TEST(MonitoredFileTable, SetAttributeAppendsNewNamesAndOverwritesKnownOnes) {
  MonitoredFileTable table;
  table.add("/m/a");
  EXPECT_EQ(table.setAttribute("/m/a", "warned", 1), 0);
  EXPECT_EQ(table.setAttribute("/m/a", "accessTime", 100), 0);
  EXPECT_EQ(table.setAttribute("/M/A", "WARNED", 0), 0);
  EXPECT_EQ(table.setAttribute("/m/a", "AccessTime", -7), 0);
  EXPECT_EQ(attributeNames(table, "/m/a"), (std::vector<std::string>{"warned", "accessTime"}));
  EXPECT_EQ(table.getAttribute("/m/a", "warned"), 0);
  EXPECT_EQ(table.getAttribute("/m/a", "accessTime"), -7);
}

TEST(MonitoredFileTable, UnknownPathIsRefusedAndCreatesNothing) {
  MonitoredFileTable table;
  table.add("/m/a");
  EXPECT_EQ(table.setAttribute("/m/b", "accessTime", 5), 1);
  EXPECT_EQ(table.getAttribute("/m/b", "accessTime"), 0);
  EXPECT_EQ(table.find("/m/b"), nullptr);
  EXPECT_EQ(table.count(), 1);
}

TEST(MonitoredFileTable, FirstEntryOfADuplicatePathWins) {
  MonitoredFileTable table;
  table.add("/m/a");
  table.add("/M/A");
  EXPECT_EQ(table.count(), 2);
  table.setAttribute("/m/a", "accessTime", 9);
  table.rewind();
  TableEntry* first = table.find("/m/a");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, "/m/a");
  EXPECT_EQ(first->firstChild->value, 9);
  EXPECT_EQ(first->next->firstChild, nullptr);
  EXPECT_EQ(table.find("/M/A"), first);
}

TEST(MonitoredFileTable, LookupsLeaveTheWalkWhereItWas) {
  MonitoredFileTable table;
  table.add("/m/a");
  table.add("/m/b");
  table.rewind();
  EXPECT_STREQ(table.next(), "/m/a");
  table.setAttribute("/m/a", "accessTime", 1);
  table.getAttribute("/m/b", "accessTime");
  table.find("/m/a");
  EXPECT_STREQ(table.next(), "/m/b");
}

TEST(MonitoredFileTable, AppendEntryLinksAnyListInOrder) {
  MonitoredFileTable table;
  TableEntry* first = nullptr;
  TableEntry* last = nullptr;
  TableEntry* one = table.appendEntry(first, last, "one");
  EXPECT_EQ(first, one);
  EXPECT_EQ(last, one);
  TableEntry* two = table.appendEntry(first, last, "two");
  EXPECT_EQ(first, one);
  EXPECT_EQ(last, two);
  EXPECT_EQ(one->next, two);
  EXPECT_EQ(two->next, nullptr);
  EXPECT_EQ(two->value, 0);
  EXPECT_STREQ(two->name, "two");
  EXPECT_EQ(table.count(), 0);
}

TEST(MonitoredFileTable, LongPathsAndManyEntriesStayIntact) {
  MonitoredFileTable table;
  std::vector<std::string> paths;
  for (int i = 0; i < 3000; ++i) paths.push_back("/m/d" + std::to_string(i % 7) + "/f" + std::to_string(i));
  paths.push_back("/m/" + std::string(40000, 'x'));
  for (const std::string& path : paths) table.add(path.c_str());
  for (std::size_t i = 0; i < paths.size(); ++i) table.setAttribute(paths[i].c_str(), "accessTime", int(i));
  EXPECT_EQ(walk(table), paths);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    ASSERT_EQ(table.getAttribute(paths[i].c_str(), "accessTime"), int(i));
  }
}

}  // namespace
}  // namespace monitor
