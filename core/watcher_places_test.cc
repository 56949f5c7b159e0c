/*
 * Checks the places that watcherPlaces picks, first with a table of packaged, copied and named
 * cases, then with a plain program folder on whatever system runs the test.
 */
#include "core/watcher_places.h"

#include <gtest/gtest.h>

#include "testing/local_path.h"

namespace {

using core::WatcherPlaces;

// The package's program keeps its files where the package made their folders;
// a copy keeps them beside itself; what the command line names wins either way.
TEST(WatcherPlaces, PackagedProgramCopyAndNamedPlaces) {
  // The table spells out the package's own paths, which apply only where packagedProgramDir is not
  // empty; elsewhere the test is skipped instead of failing.
  if (core::packagedProgramDir().empty()) GTEST_SKIP() << "no packaged programs on this system";
  struct Case {
    // Printed with a failed comparison, since the loop's line number alone does not tell which row
    // failed.
    const char* what;
    std::string programDir;
    WatcherPlaces named;
    WatcherPlaces expected;
  } cases[] = {
      {"packaged", "/usr/bin/", {},
       {"/etc/sentrel/sentrel.cfg", "/var/lib/sentrel/", "/var/log/sentrel/sentrel.log"}},
      {"copy", "/opt/sentrel/", {}, {"/opt/sentrel/sentrel.cfg", "/opt/sentrel/", "/opt/sentrel/sentrel.log"}},
      {"copy in a folder below /usr/bin", "/usr/bin/x/", {},
       {"/usr/bin/x/sentrel.cfg", "/usr/bin/x/", "/usr/bin/x/sentrel.log"}},
      {"packaged, settings named", "/usr/bin/", {"/tmp/s.cfg", "", ""},
       {"/tmp/s.cfg", "/var/lib/sentrel/", "/var/log/sentrel/sentrel.log"}},
      {"packaged, state folder named: the log goes with it", "/usr/bin/", {"", "/tmp/state", ""},
       {"/etc/sentrel/sentrel.cfg", "/tmp/state/", "/tmp/state/sentrel.log"}},
      {"copy, all named", "/opt/sentrel/", {"/a.cfg", "/b/", "/c.log"}, {"/a.cfg", "/b/", "/c.log"}},
  };
  for (const Case& c : cases) {
    WatcherPlaces places = core::watcherPlaces(c.programDir, c.named);
    EXPECT_EQ(c.expected.configPath, places.configPath) << c.what;
    EXPECT_EQ(c.expected.stateDir, places.stateDir) << c.what;
    EXPECT_EQ(c.expected.logFilePath, places.logFilePath) << c.what;
  }
}

// This one is not skipped anywhere: its folder is not the packaged one, so the defaults beside the
// program apply with or without a package. The empty braces name no place, and dir must end with a
// separator because the file names are appended to it directly.
TEST(WatcherPlaces, WithoutAPackageEverythingIsBesideTheProgram) {
  std::string dir = testing_support::localPath("/prog/");
  WatcherPlaces places = core::watcherPlaces(dir, {});
  EXPECT_EQ(dir + "sentrel.cfg", places.configPath);
  EXPECT_EQ(dir, places.stateDir);
  EXPECT_EQ(dir + "sentrel.log", places.logFilePath);
}

}  // namespace
