#include "monitor/file_discovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "monitor/access_time.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "testing/directory_link.h"
#include "testing/file_times.h"
#include "testing/local_path.h"
#include "testing/temp_dir.h"
#include "testing/test_watcher.h"
#include "testing/zone_scope.h"

namespace monitor {
namespace {

namespace fs = std::filesystem;
using testing_support::FakeFileSystem;
using testing_support::localPath;
using testing_support::TempDir;
using testing_support::TestWatcher;
using testing_support::ZoneScope;

// Returns copies of the paths, so the result outlives the table. It moves the table's one cursor,
// so no other walk may be under way.
std::vector<std::string> walk(MonitoredFileTable& table) {
  std::vector<std::string> paths;
  // A new table has no walk under way; without this, next() would return null at once.
  table.rewind();
  while (const char* path = table.next()) paths.push_back(path);
  return paths;
}

// The files below dir, depth first in the order the directory iterator lists
// them, each named prefix, the separator and its name.
void expectedFiles(const fs::path& dir, const std::string& prefix, std::vector<std::string>* out) {
  // Each name starts with the prefix and not with the entry's own path, so a base keeps the
  // spelling it was given. A directory is followed at its place in the listing, which puts its
  // files before later siblings; an empty one adds nothing.
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    std::string child = prefix + platform::kPathSeparator + entry.path().filename().string();
    if (entry.is_directory()) {
      expectedFiles(entry.path(), child, out);
    } else {
      out->push_back(child);
    }
  }
}


class ScanOfRealTree : public ::testing::Test {
 protected:
  ScanOfRealTree() : watcher_(platform::systemFileSystem()) {
    // Eight files, some with spaces, a leading '!' or a leading dot in the name. Two lie directly
    // in the base, and Only holds a directory but no file of its own.
    for (const char* name : {"Kitchen/!Generate Playlist Based on Song.m3u", "Kitchen/a.mp3", "Den/b.mp3",
                             "Den/deeper/still/c.mp3", "Den/deeper/d.mp3", "top.mp3", "Only/Sub/e.mp3",
                             ".hidden.mp3"}) {
      dir_.write(name, "x");
    }
    // These two hold no files, so they leave the list unchanged and show up only among the watched
    // directories.
    fs::create_directories(dir_.file("Empty"));
    fs::create_directories(dir_.file("Den/empty too"));
  }

  std::vector<std::string> scan(const std::string& base) {
    // The base has to be in the settings before createMonitoredFileList runs, since the call is
    // given no path.
    watcher_.ctx.settings.BaseMonitorDir = base;
    Monitor monitor(watcher_.ctx);
    createMonitoredFileList(monitor);
    return walk(monitor.table);
  }

  TempDir dir_;
  TestWatcher watcher_;
};

TEST_F(ScanOfRealTree, ListsEveryFileDepthFirstInListingOrder) {
  std::vector<std::string> expected;
  expectedFiles(dir_.path(), dir_.path(), &expected);
  // Without this check, a helper that found nothing would agree with a scan that found nothing.
  ASSERT_EQ(expected.size(), 8u);
  // The order of a directory listing is unspecified; the comparison relies on an unchanged
  // directory being listed twice in the same order.
  EXPECT_EQ(scan(dir_.path()), expected);
  EXPECT_EQ(watcher_.lines(), (std::vector<std::string>{
                                  "[createMonitoredFileList] Scanning for files in " + dir_.path(),
                                  "[createMonitoredFileList] 8 files found",
                              }));
  // Every directory listed is watched, the empty ones included.
  EXPECT_EQ(watcher_.probe.watched.size(), 9u);
  // The nine are the base, Kitchen, Den, Den/deeper, Den/deeper/still, Only, Only/Sub, Empty and
  // "Den/empty too". The base leads because it is listed before anything below it.
  EXPECT_EQ(watcher_.probe.watched.front(), dir_.path());
}

// The triggers, whatever the case of their names, are watched closely; the
// songs are not.
TEST_F(ScanOfRealTree, TriggersAreWatchedClosely) {
  dir_.write("Den/!GENERATE PLAYLIST BASED ON SONG.M3U", "x");
  scan(dir_.path());
  std::vector<std::string> closely = watcher_.probe.closely;
  std::sort(closely.begin(), closely.end());
  EXPECT_EQ(closely, (std::vector<std::string>{dir_.path() + localPath("/Den/!GENERATE PLAYLIST BASED ON SONG.M3U"),
                                               dir_.path() + localPath("/Kitchen/!Generate Playlist Based on Song.m3u")}));
}

TEST_F(ScanOfRealTree, BaseWithClosingSeparatorGivesDoubledSeparators) {
  std::vector<std::string> expected;
  std::string base = dir_.path() + platform::kPathSeparator;
  // The base already ends in a separator and the helper adds another before each name, so "base/"
  // and "top.mp3" give "base//top.mp3".
  expectedFiles(dir_.path(), base, &expected);
  std::vector<std::string> paths = scan(base);
  EXPECT_EQ(paths, expected);
  // The helper joins names by the same rule the scan is held to, so two paths are also spelled out
  // by hand, one in a subdirectory and one in the base.
  EXPECT_NE(std::find(paths.begin(), paths.end(), dir_.path() + localPath("//Kitchen/a.mp3")), paths.end());
  EXPECT_NE(std::find(paths.begin(), paths.end(), dir_.path() + localPath("//top.mp3")), paths.end());
}

TEST_F(ScanOfRealTree, MissingBaseAddsNothing) {
  EXPECT_TRUE(scan(dir_.file("absent")).empty());
  // The system's words for a missing folder.
  std::vector<platform::DirEntry> none;
  // Asked of the same file system the scan used, because the wording differs between platforms.
  std::string missing = platform::systemFileSystem().listDirectory(dir_.file("absent"), &none).reason;
  EXPECT_EQ(watcher_.lines(), (std::vector<std::string>{
                                  "[createMonitoredFileList] Scanning for files in " + dir_.file("absent"),
                                  "[createMonitoredFileList] Warning: Unable to list " + dir_.file("absent") + ": " +
                                      missing + "; set BaseMonitorDir to the folder that holds the players' folders",
                                  "[createMonitoredFileList] 0 files found",
                              }));
  // A base that could not be listed is not handed to the probe either.
  EXPECT_TRUE(watcher_.probe.watched.empty());
}

// Links to folders may lead anywhere: to the root of the system (which would be
// walked whole) or back up the tree (without end). None is entered; each is
// named once.
TEST_F(ScanOfRealTree, LinksToFoldersAreNotEntered) {
  std::vector<std::string> expected;
  expectedFiles(dir_.path(), dir_.path(), &expected);
  std::string root = fs::path(dir_.path()).root_path().string();
  const std::string links[] = {dir_.file("Kitchen/rootlink"), dir_.file("Kitchen/loop"), dir_.file("Den/deeper/up")};
  ASSERT_TRUE(testing_support::makeDirectoryLink(root, links[0]));
  ASSERT_TRUE(testing_support::makeDirectoryLink("..", links[1]));
  ASSERT_TRUE(testing_support::makeDirectoryLink(localPath("../.."), links[2]));
  EXPECT_EQ(scan(dir_.path()), expected);
  std::vector<std::string> warnings;
  for (const std::string& line : watcher_.lines()) {
    if (line.find("Warning") != std::string::npos) warnings.push_back(line);
  }
  std::sort(warnings.begin(), warnings.end());
  std::vector<std::string> named;
  for (const std::string& link : links) {
    named.push_back("[createMonitoredFileList] Warning: " + link +
                    " is a link to a folder, which is not followed: the files below it are not watched; "
                    "put the folder itself there to watch them");
  }
  std::sort(named.begin(), named.end());
  EXPECT_EQ(warnings, named);
  EXPECT_EQ(watcher_.probe.watched.size(), 9u);
}

// Calls scanDirectory directly, so neither the opening line nor the count is logged. The failed
// second call leaves the two paths of the first in the table, and its warning ends with the
// consequence for the files below, not with the advice given for a missing base.
TEST(FileDiscovery, DirectoryThatCannotBeListedIsSkipped) {
  FakeFileSystem files;
  files.files[localPath("/base/a/x")] = "";
  files.files[localPath("/base/b")] = "";
  TestWatcher watcher(files);
  watcher.ctx.settings.BaseMonitorDir = localPath("/base");
  Monitor monitor(watcher.ctx);
  scanDirectory(monitor, localPath("/base"));
  scanDirectory(monitor, localPath("/nowhere"));
  EXPECT_EQ(walk(monitor.table), (std::vector<std::string>{localPath("/base/a/x"), localPath("/base/b")}));
  EXPECT_EQ(watcher.lines(), std::vector<std::string>{"[createMonitoredFileList] Warning: Unable to list " +
                                                      localPath("/nowhere") +
                                                      ": No such file or directory; the files below it are not watched"});
}

TEST(FileDiscovery, ProbeNoticeIsLoggedAfterTheCount) {
  FakeFileSystem files;
  files.files["/base/a"] = "";
  TestWatcher watcher(files);
  watcher.ctx.settings.BaseMonitorDir = "/base";
  // The notice has to be waiting in the probe before the list is created, as it is logged during
  // that call.
  watcher.probe.notice = "notifications unavailable";
  Monitor monitor(watcher.ctx);
  createMonitoredFileList(monitor);
  EXPECT_EQ(watcher.lines().back(), "[createMonitoredFileList] Warning: notifications unavailable");
}

TEST(FileDiscovery, ExistenceCheckLogsMissingFilesThenTheCounts) {
  struct Case {
    std::vector<std::string> paths;
    std::vector<std::string> unreadable;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{}, {}, {"[checkMonitoredFileExistence] Warning: No files being monitored - check configuration"}},
      {{"/b/1", "/b/2"}, {}, {"[checkMonitoredFileExistence] 2 files present and accounted for"}},
      {{"/b/1", "/b/2", "/b/3"},
       {"/b/1", "/b/3"},
       {"[checkMonitoredFileExistence] Warning: file not found: /b/1: Permission denied",
        "[checkMonitoredFileExistence] Warning: file not found: /b/3: Permission denied",
        "[checkMonitoredFileExistence] 1 files present and accounted for",
        "[checkMonitoredFileExistence] Warning: 2 files could not be opened"}},
      {{"/b/1"},
       {"/b/1"},
       {"[checkMonitoredFileExistence] Warning: file not found: /b/1: Permission denied",
        "[checkMonitoredFileExistence] Warning: 1 files could not be opened"}},
  };
  for (const Case& c : cases) {
    FakeFileSystem files;
    for (const std::string& path : c.paths) files.files[path] = "";
    for (const std::string& path : c.unreadable) files.unreadable.insert(path);
    TestWatcher watcher(files);
    Monitor monitor(watcher.ctx);
    for (const std::string& path : c.paths) monitor.table.add(path.c_str());
    checkMonitoredFileExistence(monitor);
    EXPECT_EQ(watcher.lines(), c.expected);
    // The check only reports: it sets no attribute.
    if (const FileEntry* one = monitor.table.find("/b/1")) {
      EXPECT_EQ(one->warned, 0);
      EXPECT_EQ(one->accessTime, 0);
    }
  }
}

TEST(FileDiscovery, UnreadableFileGivesOneLineFromTheCheckAndOneFromTheBaseline) {
  FakeFileSystem files;
  files.files["/b/ok"] = "";
  files.files["/b/locked"] = "";
  files.unreadable.insert("/b/locked");
  TestWatcher watcher(files);
  watcher.probe.times["/b/ok"] = 1078131907;
  watcher.probe.times["/b/locked"] = 1078131907;
  watcher.probe.unreadable.insert("/b/locked");
  Monitor monitor(watcher.ctx);
  monitor.table.add("/b/ok");
  monitor.table.add("/b/locked");
  checkMonitoredFileExistence(monitor);
  initAccessTimes(monitor);
  EXPECT_EQ(watcher.lines(), (std::vector<std::string>{
                                 "[checkMonitoredFileExistence] Warning: file not found: /b/locked: Permission denied",
                                 "[checkMonitoredFileExistence] 1 files present and accounted for",
                                 "[checkMonitoredFileExistence] Warning: 1 files could not be opened",
                                 "[getLastAccessTime] Warning: Unable to open /b/locked: Permission denied",
                             }));
  EXPECT_EQ(monitor.table.find("/b/locked")->accessTime, 0);
  EXPECT_EQ(monitor.table.find("/b/ok")->accessTime, calendarSecondsValue(1078131907));
  EXPECT_EQ(monitor.table.find("/b/locked")->warned, 1);
  // The baseline forgets earlier accesses before it probes.
  EXPECT_EQ(watcher.probe.discards, 1);
  EXPECT_EQ(watcher.probe.probesAtLastDiscard, 0u);
}

// The probe on real files, through the machine's probe.
class ProbeOfRealFiles : public ::testing::Test {
 protected:
  // Each initializer uses a member declared before it: the watcher takes the probe, the monitor
  // takes the watcher's context. Reordering the members would hand out references to objects not
  // yet built.
  ProbeOfRealFiles()
      : zone_("UTC"),
        probe_(platform::createAccessProbe()),
        watcher_(platform::systemFileSystem(), *probe_),
        monitor_(watcher_.ctx) {
    path_ = dir_.write("Kitchen/song.mp3", "x");
    monitor_.table.add(path_.c_str());
    // No scan runs here, so the song's directory is given to the probe by hand.
    probe_->watchDirectory(dir_.file("Kitchen"));
  }

  // Picks out the open failures, so that other lines in the log do not disturb the counts.
  std::vector<std::string> unableLines() const {
    std::vector<std::string> found;
    for (const std::string& line : watcher_.lines()) {
      if (line.find("Unable to open") != std::string::npos) found.push_back(line);
    }
    return found;
  }

  // Declared first, so UTC is in force before the other members are built and the old zone returns
  // after they are gone.
  ZoneScope zone_;
  TempDir dir_;
  std::unique_ptr<platform::AccessProbe> probe_;
  TestWatcher watcher_;
  Monitor monitor_;
  std::string path_;
};

TEST_F(ProbeOfRealFiles, ConvertsTheAccessTime) {
  struct Case {
    long long accessTime;
    std::int32_t expected;
  };
  // In UTC the expected value lies one hour below the file's time: 1078131907 is 09:05:07 and
  // comes out as 08:05:07. A time before 1970 gives -1, which stays distinct from the 0 of a
  // failed read.
  const Case cases[] = {
      {1078101000, 1078101000 - 3600},  // 00:30 becomes 23:30 of the day before
      {1078131907, 1078131907 - 3600},
      {-86400, -1},  // before 1970
  };
  for (const Case& c : cases) {
    // If the time cannot be set, comparing the result would mean nothing, so the test stops here.
    ASSERT_TRUE(testing_support::setLastAccessTime(path_, c.accessTime));
    EXPECT_EQ(getLastAccessTime(monitor_, path_.c_str()), c.expected) << c.accessTime;
  }
  EXPECT_TRUE(unableLines().empty());
}

TEST_F(ProbeOfRealFiles, WarnsOncePerRunOfFailures) {
  fs::remove(path_);
  std::string missing = platform::systemFileSystem().canOpenForReading(path_).reason;
  std::string line = "[getLastAccessTime] Warning: Unable to open " + path_ + ": " + missing;
  EXPECT_EQ(getLastAccessTime(monitor_, path_.c_str()), 0);
  EXPECT_EQ(getLastAccessTime(monitor_, path_.c_str()), 0);
  EXPECT_EQ(unableLines(), std::vector<std::string>{line});
  EXPECT_EQ(monitor_.table.find(path_.c_str())->warned, 1);

  dir_.write("Kitchen/song.mp3", "y");
  EXPECT_NE(getLastAccessTime(monitor_, path_.c_str()), 0);
  EXPECT_EQ(monitor_.table.find(path_.c_str())->warned, 0);

  // A dangling link in the file's place (where the system has links) cannot be
  // read either.
  fs::remove(path_);
  std::error_code noLinks;
  fs::create_symlink(dir_.file("nothing"), path_, noLinks);
  if (noLinks) return;
  EXPECT_EQ(getLastAccessTime(monitor_, path_.c_str()), 0);
  EXPECT_EQ(unableLines(), (std::vector<std::string>{line, line}));
}

TEST_F(ProbeOfRealFiles, FileWithoutReadPermissionCannotBeRead) {
  fs::permissions(path_, fs::perms::none);
  // Some users, such as root, can open the file whatever its permissions, and then there is no
  // failure to observe.
  if (std::ifstream(path_).is_open()) GTEST_SKIP() << "this user reads files without read permission";
  EXPECT_EQ(getLastAccessTime(monitor_, path_.c_str()), 0);
  EXPECT_EQ(unableLines().size(), 1u);
}

// A directory has an access time of its own, but it must not be taken for the file's.
TEST_F(ProbeOfRealFiles, DirectoryInTheFilesPlaceCannotBeRead) {
  fs::remove(path_);
  fs::create_directory(path_);
  EXPECT_EQ(getLastAccessTime(monitor_, path_.c_str()), 0);
}

}  // namespace
}  // namespace monitor
