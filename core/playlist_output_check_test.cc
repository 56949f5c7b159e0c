/*
 * Checks the textual test for a path below a folder on its own, then runs the whole playlist check
 * against a fake watcher, once for each kind of misconfiguration. Both tests are tables: a row
 * holds the input and the full expected outcome, so a new case is a new row. The expected warnings
 * are spelled out word for word and have to change together with the messages in the check.
 */
#include "core/playlist_output_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testing/local_path.h"
#include "testing/test_watcher.h"

namespace {

using testing_support::localPath;

// The false rows mark the edges: a folder whose name merely begins alike, the folder itself with
// and without a closing separator, and an empty folder, which has nothing below it.
TEST(IsBelowFolder, NeedsTheFolderASeparatorAndMore) {
  struct Case {
    std::string path, folder;
    bool below;
  } cases[] = {
      {localPath("/srv/AT/x.m3u"), localPath("/srv/AT"), true},
      {localPath("/srv/AT/x.m3u"), localPath("/srv/AT/"), true},
      {localPath("/SRV/at/p/x.m3u"), localPath("/srv/AT"), true},  // A-Z without regard to case
      {localPath("/srv/ATx/y.m3u"), localPath("/srv/AT"), false},
      {localPath("/srv/AT"), localPath("/srv/AT"), false},
      {localPath("/srv/AT/"), localPath("/srv/AT"), false},
      {localPath("/tmp/x.m3u"), localPath("/srv/AT"), false},
      {localPath("/srv/AT/x.m3u"), "", false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.below, core::isBelowFolder(c.path, c.folder)) << c.path << " " << c.folder;
}

// Each way a playlist the players would never get, told with what to set; all
// well, nothing is told, and the try to write leaves no file and changes none.
TEST(CheckPlaylistOutput, TellsWhatKeepsThePlaylistFromThePlayers) {
  const std::string base = localPath("/srv/AT");
  const std::string cfg = localPath("/etc/sentrel.cfg");
  // Serves both as the correct setting and as the path that the warnings suggest.
  const std::string good = localPath("/srv/AT/Auto Generated Playlist.m3u");
  const std::string start = "[checkPlaylistOutput] Warning: ";
  struct Case {
    const char* what;
    std::string playlist;
    // Run after the common set-up, so it can add to it or undo it; null where the common set-up is
    // enough.
    std::function<void(testing_support::TestWatcher&)> setUp;
    // The complete log of the check, so a second warning for the same cause fails the case too.
    std::vector<std::string> lines;
  } cases[] = {
      {"all well", good, nullptr, {}},
      {"outside the base folder", localPath("/tmp/Auto Generated Playlist.m3u"),
       [](testing_support::TestWatcher& w) { w.files.addDirectory(localPath("/tmp")); },
       {start + "PlaylistOutputFilename " + localPath("/tmp/Auto Generated Playlist.m3u") +
        " is not below BaseMonitorDir " + base + ", where the players read it: set PlaylistOutputFilename=" + good +
        " in " + cfg}},
      {"another name", localPath("/srv/AT/mix.m3u"), nullptr,
       {start + "the file name of PlaylistOutputFilename " + localPath("/srv/AT/mix.m3u") +
        " is not PlaylistOutputBaseFilename Auto Generated Playlist.m3u, the playlist the players are told to queue: "
        "set both to one name in " + cfg}},
      {"no such folder", localPath("/srv/AT/gone/Auto Generated Playlist.m3u"), nullptr,
       {start + "the folder " + localPath("/srv/AT/gone") + " of PlaylistOutputFilename cannot be opened: No such "
        "file or directory; the generator cannot write the playlist there: set PlaylistOutputFilename=" + good +
        " in " + cfg}},
      {"not writable", good, [&](testing_support::TestWatcher& w) { w.files.unwritable.insert(good); },
       {start + "unable to write the playlist " + good + ": Permission denied; let the watcher's user write that "
        "folder, or set PlaylistOutputFilename in " + cfg}},
      {"the base folder missing, which the scan tells", good,
       [&](testing_support::TestWatcher& w) { w.files.directories.clear(); }, {}},
  };
  for (const Case& c : cases) {
    // A new watcher for each row, so that no log lines, files or folders carry over to the next.
    testing_support::TestWatcher w;
    // Set so that the warnings name this file; with an empty configPath they would name the one in
    // the program's folder.
    w.ctx.configPath = cfg;
    w.ctx.settings.BaseMonitorDir = base;
    w.ctx.settings.PlaylistOutputFilename = c.playlist;
    w.files.addDirectory(base);
    if (c.setUp) c.setUp(w);
    core::checkPlaylistOutput(w.ctx);
    EXPECT_EQ(c.lines, w.lines()) << c.what;
    // In the "all well" row this shows that the file made by the try is gone again. count() is
    // used because operator[] would add the entry it looks for.
    EXPECT_EQ(0u, w.files.files.count(c.playlist)) << c.what;
  }
  testing_support::TestWatcher w;
  w.ctx.settings.BaseMonitorDir = base;
  w.ctx.settings.PlaylistOutputFilename = good;
  // The rows above start without a playlist; here one is already there and has to outlast the
  // check.
  w.files.files[good] = "the last mix\n";
  core::checkPlaylistOutput(w.ctx);
  EXPECT_TRUE(w.lines().empty());
  // A deleted file would read as an empty text here, so the comparison notices a removal as well
  // as a change.
  EXPECT_EQ("the last mix\n", w.files.files[good]);
}

}  // namespace
