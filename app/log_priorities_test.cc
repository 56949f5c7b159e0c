// The priorities of the watcher's log lines, as the journal files them: every line
// that reports a failure or a refusal is a warning or an error, whatever its first
// word, and a line of what goes on is information, whatever a name in it says.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "atlink/at_commands.h"
#include "core/settings.h"
#include "monitor/file_discovery.h"
#include "monitor/monitor.h"
#include "monitor/monitoring_loop.h"
#include "sequence/generation_sequence.h"
#include "sequence/players.h"
#include "testing/fake_background_calls.h"
#include "testing/local_path.h"
#include "testing/test_watcher.h"

namespace {

using P = core::LogPriority;
using testing_support::TestWatcher;

// Serves both sides of the comparison: in a recorder it holds a whole logged line without its
// leading stamp, in a row's expectations only the beginning such a line must have.
struct Recorded {
  std::string line;
  P priority;
};

struct Recorder : core::LogMirror {
  void addLine(const std::string& line, P priority) override {
    // Only the first "] " is cut at, with both its characters, so what goes is the bracketed stamp
    // in front and a tag such as "[ATCommand]" stays for the match. A line without "] " is kept
    // whole.
    std::size_t cut = line.find("] ");
    lines.push_back({cut == std::string::npos ? line : line.substr(cut + 2), priority});
  }
  std::vector<Recorded> lines;
};

// Words let a failed comparison print readable priorities; a value that is neither error nor
// warning reads as "info".
const char* nameOf(P p) { return p == P::kError ? "error" : p == P::kWarning ? "warning" : "info"; }

TEST(WatcherLogPriorities, FailuresAndRefusalsAreWarningsOrErrors) {
  const std::string host = "127.0.0.2";
  struct Row {
    const char* what;
    std::function<void(TestWatcher&)> run;
    // Each line the row logs begins with one of these, and has its priority.
    std::vector<Recorded> expected;
  } rows[] = {
      {"a player that resets the connection",
       [&](TestWatcher& w) {
         // The connection is made and the first receive fails, so httpRequest logs the error and
         // exchange(), seeing reply.connected, adds the call's own warning.
         w.network.hosts[host].receiveErrorAfterPieces = 0;
         atlink::ATCommand(w.ctx, host, "stop");
       },
       {{"[ATCommand]", P::kWarning}, {"[httpRequest]", P::kError}}},
      {"a player that refuses the connection",
       [&](TestWatcher& w) {
         // Here no connection comes about, so exchange() adds nothing: a second line, tagged
         // ATGetStatus, would fail the row as unexpected.
         w.network.hosts[host].refuseConnection = true;
         std::string reply;
         atlink::ATGetStatus(w.ctx, host, &reply);
       },
       {{"[httpRequest]", P::kError}}},
      {"a player that does not take the playlist",
       [&](TestWatcher& w) {
         // 404 / 100 is 4, not 2, so readReply() hands over to refused(), which logs a single line
         // under the call's tag.
         w.network.hosts[host].reply = "HTTP/1.0 404 Not Found\r\n\r\n";
         atlink::ATQueueFile(w.ctx, host, "list", "Auto Generated Playlist.m3u");
       },
       {{"[ATQueueFile]", P::kWarning}}},
      {"a password the player refuses",
       [&](TestWatcher& w) {
         w.network.hosts[host].reply = "HTTP/1.0 401 Unauthorized\r\n\r\n";
         atlink::ATSetMessage(w.ctx, host, "a", "b", 3);
       },
       {{"[ATSetMessage]", P::kWarning}}},
      {"a settings file that cannot be read",
       [](TestWatcher& w) { core::readConfigFile(w.ctx); },
       {{"[readConfigFile] WARNING", P::kWarning}}},
      {"settings values refused, cut or raised",
       [](TestWatcher& w) {
         w.ctx.configPath = "sentrel.cfg";
         // The expectations for readConfigFile go past the tag because the same function logs both
         // warnings and information.
         w.files.files["sentrel.cfg"] = "SongCheckInterval=fast\nUserTimeout=5\nMsgLine1Busy=" + std::string(60, 'x') +
                                        "\nUserTimeout =9\n";
         core::readConfigFile(w.ctx);
       },
       {{"[setIntSetting]", P::kWarning}, {"[setStringSetting]", P::kWarning}, {"[readConfigFile] Warning", P::kWarning},
        {"[readConfigFile] Processed", P::kInfo}}},
      {"a base folder that cannot be listed",
       [](TestWatcher& w) {
         w.ctx.settings.BaseMonitorDir = testing_support::localPath("/none");
         monitor::Monitor m(w.ctx);
         monitor::createMonitoredFileList(m);
         monitor::checkMonitoredFileExistence(m);
       },
       {{"[createMonitoredFileList] Scanning", P::kInfo}, {"[createMonitoredFileList] Warning", P::kWarning},
        {"[createMonitoredFileList] 0 files", P::kInfo}, {"[checkMonitoredFileExistence] Warning", P::kWarning}}},
      {"a trigger outside a player's folder, and names that read like priorities",
       [](TestWatcher& w) {
         // Declared before the monitor that gets its address, so that it is destroyed after it.
         sequence::PlaylistSequence sequence(w.ctx);
         monitor::Monitor m(w.ctx, &sequence);
         // 1078131907 is Monday, 1 March 2004, 09:05:07 UTC, hence the "Mon Mar 01" expected
         // below. The song's name holds ERROR, yet its line must stay information.
         monitor::logAccess(m, 1078131907, "ERROR.mp3");
         monitor::logAccess(m, 1078131907, w.ctx.settings.PlaylistTriggerFilename.c_str());
       },
       {{"Mon Mar 01", P::kInfo}, {"[logAccess] ERROR: File is not in a valid location", P::kError}}},
      {"what the generator said, and the song it could not mix",
       [&](TestWatcher& w) {
         w.ctx.programDir = testing_support::localPath("/opt/sentrel/");
         w.ctx.stateDir = testing_support::localPath("/var/lib/sentrel/");
         w.processes.installed.push_back(w.ctx.programDir + w.ctx.settings.PlaylistGeneratorFilename);
         w.processes.errorLines = {"Vorblend: Error 1002: no such song"};
         std::string result = w.ctx.stateDir + "plresult.txt";
         // Runs in place of the generator process and leaves the result word where
         // generatePlaylist looks for it, in the state folder.
         w.processes.onRun = [&w, result](const testing_support::FakeProcessStart&) {
           w.files.files[result] = "not found\r\n";
         };
         sequence::GenerationSequence record;
         record.active = 1;
         record.host = host;
         testing_support::FakeBackgroundCalls background;
         sequence::Players players(w.ctx, background);
         sequence::generatePlaylist(w.ctx, record, players, "song", "\\\\PC\\music\\a.mp3");
       },
       {{"[generatePlaylist] Playlist generation:", P::kInfo}, {"[generatePlaylist] Vorblend:", P::kWarning}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // A new watcher and recorder for each row keep settings, fakes and lines of one row out of the
    // next.
    TestWatcher w;
    Recorder recorder;
    w.log.setMirror(&recorder);
    row.run(w);
    // Without this a row that logs nothing would skip the loop below. A failed ASSERT ends the
    // whole test, so later rows do not run; a failed EXPECT lets them go on.
    ASSERT_FALSE(recorder.lines.empty());
    std::vector<bool> seen(row.expected.size(), false);
    for (const Recorded& line : recorder.lines) {
      // Finds the first expectation the line begins with, as rfind() from position 0 can match
      // only at the start. Case counts, and where one beginning contains another the longer must
      // be listed first. Reaching size() means nothing matched.
      std::size_t match = 0;
      while (match < row.expected.size() && line.line.rfind(row.expected[match].line, 0) != 0) ++match;
      ASSERT_LT(match, row.expected.size()) << "unexpected line: " << line.line;
      seen[match] = true;
      // One side is made a std::string so that the texts are compared, not the pointers.
      EXPECT_EQ(nameOf(row.expected[match].priority), std::string(nameOf(line.priority))) << line.line;
    }
    // Each expectation must have matched at least once; the order of the lines and repeated
    // matches are not checked.
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i]) << "no line " << row.expected[i].line;
  }
}

}  // namespace
