/*
 * Drives the generation sequence from a trigger read to the end of a generator run, over a fake
 * clock, network, file system and process starter. A test feeds paths to logAccessTrigger, then
 * runs ticks that serve the triggers and check for a chosen song. It judges the result by the
 * requests sent, the log lines, the programs started and the state in seq. Time moves when a test
 * moves it, so limits are tested to the millisecond. Reading the requests or the log through
 * Watcher also empties them, so each check sees what came since the last one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "core/context.h"
#include "sequence/generation_sequence.h"
#include "testing/fake_background_calls.h"
#include "testing/log_file.h"
#include "testing/test_watcher.h"

namespace {

using testing_support::FakeProcessStart;

// The same address is the directory name in kTrigger, since the player is taken from the trigger's
// path; the two must be changed together.
const char kKitchen[] = "127.0.0.2";
const char kTrigger[] = "/srv/ATCommand/127.0.0.2/!Generate Playlist Based on Song.m3u";
const char kStop[] = "/apicmd.asp?cmd=stop";
const char kClear[] = "/apicmd.asp?cmd=clear";
const char kStatus[] = "/apigetstatus.asp";
// The expected text is in its encoded form: a space becomes a plus sign, and the hyphen and the
// full stop become %2D and %2E.
const char kChoose[] = "/apimsg.asp?line1=Choose+a+song+to+generate+an+&line2=instant%2Dmix+playlist+from%2E&timeout=3";
const char kFailed[] =
    "/apimsg.asp?line1=Sorry%2C+the+song+you+chose+was+not&line2=mixable%2E++Please+choose+another+one%2E&timeout=5";

// An empty sourceId still yields a SourceID field with nothing after it, which is a different case
// from a status that lacks the field.
std::string statusWith(const std::string& sourceId) {
  return "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n[Status]\r\nState=Playing\r\nSourceID=" + sourceId +
         "\r\n[End Status]\r\n";
}

// A watcher over fakes whose log is a file, with its generation sequence.
struct Watcher : testing_support::TestWatcher {
  // The clock starts at 100000, so a sequence triggered at once has that startTick, and tests can
  // tell a restarted sequence from an untouched one.
  Watcher() {
    clock.setTicks(100000);
    ctx.programDir = "/opt/sentrel/";
    ctx.stateDir = "/var/lib/sentrel/";
    // The same places on every system (the built-in ones are the system's).
    ctx.settings.PlaylistGeneratorFilename = "Vorblend";
    ctx.settings.PlaylistOutputFilename = "/srv/ATCommand/Auto Generated Playlist.m3u";
    log.setFilePath("/opt/sentrel/sentrel.log");
    // The generator counts as installed under programDir plus its configured name. Tests clear
    // this list to make its start fail.
    processes.installed.push_back("/opt/sentrel/Vorblend");
  }

  // Returns the requests as host, space and path in the order they were made, and forgets them
  // together with the name lookups. A test that counts lookups must do so before it calls this.
  std::vector<std::string> paths() {
    std::vector<std::string> result;
    for (const auto& r : network.requests) result.push_back(r.host + " " + r.path());
    network.requests.clear();
    network.lookups.clear();
    return result;
  }
  // Empties the log file after reading it, so a second call returns just the lines written in
  // between.
  std::vector<std::string> logLines() {
    std::vector<std::string> result = testing_support::logFileMessages(files.files["/opt/sentrel/sentrel.log"]);
    files.files["/opt/sentrel/sentrel.log"].clear();
    return result;
  }
  // The generator writes word into the result file named on line 4 of its job.
  void generatorAnswers(const std::string& word) {
    // The word is written when the fake process runs, not now. A result file that a test puts in
    // place beforehand is thus still the old one when the run begins.
    processes.onRun = [this, word](const FakeProcessStart&) {
      files.files["/var/lib/sentrel/plresult.txt"] = word + "\r\n";
    };
  }
  // A read of the trigger at path, and the tick after the pass, as the
  // monitoring loop makes them.
  void trigger(const std::string& path) {
    sequence::logAccessTrigger(ctx, seq, path);
    tick();
  }
  void triggerFor(const std::string& host) { trigger("/srv/ATCommand/" + host + "/!Generate Playlist Based on Song.m3u"); }
  // Begins a sequence and throws away its opening requests and log lines, so that what a test
  // reads next belongs to the step it is about.
  void startFor(const std::string& host) {
    triggerFor(host);
    paths();
    logLines();
  }
  // Triggers are served before the song check, so a sequence begun in this tick is already seen by
  // handlePlaylistUI. It makes no check yet, as the delay since the start has not passed.
  void tick() {
    sequence::serveTriggers(ctx, seq, players);
    sequence::handlePlaylistUI(ctx, seq, players);
  }
  // Moves ms on and runs the tick.
  void tickAfter(std::uint32_t ms) {
    clock.advance(ms);
    tick();
  }
  void generate(const std::string& type, const std::string& sourceId) {
    sequence::generatePlaylist(ctx, seq, players, type, sourceId);
  }

  testing_support::FakeBackgroundCalls background;
  // Declared after background because it keeps a reference to it; members are destroyed in reverse
  // order, so players goes first.
  sequence::Players players{ctx, background};
  sequence::GenerationSequence seq;
};

// The host is the directory directly above the file, and that directory must itself lie in another
// one: /srv/ATCommand/x.m3u gives ATCommand, but /Kitchen/x.m3u gives nothing. An empty directory
// name is returned as an empty host rather than as nothing; the trigger test below shows that it
// is refused later.
TEST(AtHostFromPath, NamesTheDirectoryThatHoldsTheFile) {
  const std::pair<const char*, const char*> cases[] = {
      {"/srv/ATCommand/Kitchen/!Generate Playlist Based on Song.m3u", "Kitchen"},
      {"/srv/ATCommand/192.168.1.20/x.m3u", "192.168.1.20"},
      {"/srv/ATCommand/x.m3u", "ATCommand"},
      {"/srv/ATCommand//x.m3u", ""},
      {"/x.m3u", nullptr},
      {"x.m3u", nullptr},
      {"/Kitchen/x.m3u", nullptr},
  };
  for (const auto& c : cases) {
    auto host = sequence::atHostFromPath(c.first);
    if (c.second == nullptr) {
      EXPECT_FALSE(host) << c.first;
    } else {
      // value_or turns a missing result into a readable mismatch in the test output instead of an
      // exception.
      EXPECT_EQ(c.second, host.value_or("<none>")) << c.first;
    }
  }
}

// The status is asked last, after stop, clear and the message, because the song named at that
// point is the one that must not count as a choice later. The log shows just the last part of its
// path.
TEST(Trigger, StartsASequenceInTheWrittenOrder) {
  Watcher w;
  w.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\Before.mp3");
  w.trigger(kTrigger);
  EXPECT_EQ(1, w.seq.active);
  EXPECT_EQ(kKitchen, w.seq.host);
  EXPECT_EQ(100000u, w.seq.startTick);
  EXPECT_EQ((std::vector<std::string>{std::string(kKitchen) + " " + kStop, std::string(kKitchen) + " " + kClear,
                                      std::string(kKitchen) + " " + kChoose, std::string(kKitchen) + " " + kStatus}),
            w.paths());
  EXPECT_EQ((std::vector<std::string>{"[logAccess] Playlist generation: Initiating playlist generation sequence",
                                      "[logAccess] Playlist generation: Issuing stop command",
                                      "[logAccess] Playlist generation: Issuing clear command",
                                      "[logAccess] Playlist generation: Setting 'choose' message",
                                      "[logAccess] Playlist generation: File playing before the choice: Before.mp3"}),
            w.logLines());
}

// The first two paths are not triggers at all and are passed over in silence: the whole file name
// must match, not just its end. The later three are triggers, the first of them in upper case, but
// give no usable host: no directory, an empty one, and one with a name of 256 characters. Each of
// those logs one error.
TEST(Trigger, OtherFilesAndInvalidLocationsStartNothing) {
  Watcher w;
  for (const char* path : {"/srv/ATCommand/127.0.0.2/song.mp3",
                           "/srv/ATCommand/127.0.0.2/old !Generate Playlist Based on Song.m3u"}) {
    w.trigger(path);
  }
  EXPECT_TRUE(w.logLines().empty());
  std::string longName(256, 'h');
  for (std::string path : {std::string("/!GENERATE PLAYLIST BASED ON SONG.M3U"),
                           std::string("/srv/ATCommand//!Generate Playlist Based on Song.m3u"),
                           "/srv/" + longName + "/!Generate Playlist Based on Song.m3u"}) {
    w.trigger(path);
    EXPECT_EQ(std::vector<std::string>{"[logAccess] ERROR: File is not in a valid location: " + path}, w.logLines());
  }
  EXPECT_EQ(0, w.seq.active);
  EXPECT_TRUE(w.paths().empty());
}

const char kBusy[] =
    "/apimsg.asp?line1=Someone+is+currently+making+a+playlist&line2=on+another+AudioTron%2E++Please+try+again%2E"
    "&timeout=3";

TEST(Trigger, SamePlayerAgainDoesNothingAnotherGetsTheBusyAnswer) {
  Watcher w;
  w.startFor("Kitchen");
  // Time moves on so that a wrongly restarted sequence would show: its startTick would be 100700
  // instead of 100000.
  w.clock.advance(700);
  // The path differs from the first one in letter case alone, in the host and in the file name,
  // and still means the same player and trigger.
  w.trigger("/srv/ATCommand/kitchen/!generate playlist based on song.M3U");
  EXPECT_TRUE(w.paths().empty());
  w.trigger("/srv/ATCommand/Den/!Generate Playlist Based on Song.m3u");
  EXPECT_EQ(std::vector<std::string>{std::string("Den ") + kBusy}, w.paths());
  // One background call for two further triggers: the one for the player that already has the
  // sequence makes none.
  EXPECT_EQ(1, w.background.started);
  EXPECT_TRUE(w.logLines().empty());
  EXPECT_EQ("Kitchen", w.seq.host);
  EXPECT_EQ(100000u, w.seq.startTick);
}

// Of several players whose triggers were read in one pass, the first in table
// order that answers its status gets the sequence, and each other one that
// answers the busy answer; one that does not answer gets nothing.
TEST(Trigger, OfSeveralAtOnceTheFirstThatAnswersGetsTheSequence) {
  Watcher w;
  // A refused connection leaves no request behind, so Hall does not appear in the expected list
  // although it comes first.
  w.network.hosts["Hall"].refuseConnection = true;
  for (const char* host : {"Hall", "Den", "Kitchen"}) {
    sequence::logAccessTrigger(w.ctx, w.seq, std::string("/srv/ATCommand/") + host + "/!Generate Playlist Based on Song.m3u");
  }
  // Den is triggered a second time under another spelling. It must be merged with the first, or
  // the expected list would hold one more status request.
  sequence::logAccessTrigger(w.ctx, w.seq, "/srv/ATCommand/den/!Generate Playlist Based on Song.m3u");
  w.tick();
  EXPECT_EQ(1, w.seq.active);
  EXPECT_EQ("Den", w.seq.host);
  // Den is asked for its status twice: first to find out who answers, then as the last step of the
  // opening, to note the song it names. Kitchen's busy answer goes out before Den's sequence
  // begins.
  EXPECT_EQ((std::vector<std::string>{"Den " + std::string(kStatus),
                                      "Kitchen " + std::string(kStatus), "Kitchen " + std::string(kBusy),
                                      "Den " + std::string(kStop), "Den " + std::string(kClear),
                                      "Den " + std::string(kChoose), "Den " + std::string(kStatus)}),
            w.paths());
}

// A player that is off, refuses, is unknown or does not answer ends its sequence
// at the first call that shows it, whichever step makes it: the calls that were
// to follow are not made, and one line says that the sequence ended.
TEST(LostPlayer, EndsItsSequenceAtTheFirstFailingCall) {
  // One way for a player to fail: make sets it up on the fake host, and how is the wording
  // expected at the end of the log line. Running out of time, whether in the lookup or in the
  // reply, also announces the rest; the other failures do not.
  struct Fault {
    const char* name;
    std::function<void(testing_support::FakeHost&)> make;
    const char* how;
    bool connects;  // the call reaches the player
  } faults[] = {
      {"no answer", [](testing_support::FakeHost& h) { h.receiveErrorAfterPieces = 0; h.receiveErrorIsTimeout = true; },
       "the player did not answer within 5000 ms; it is not called again for 30 s", true},
      {"refused connection", [](testing_support::FakeHost& h) { h.refuseConnection = true; },
       "the player cannot be reached", false},
      {"unknown host", [](testing_support::FakeHost& h) { h.resolvable = false; }, "the player cannot be reached", false},
      {"silent name server", [](testing_support::FakeHost& h) { h.lookupHangs = true; },
       "the player did not answer within 5000 ms; it is not called again for 30 s", false},
      {"401", [](testing_support::FakeHost& h) { h.reply = "HTTP/1.0 401 Unauthorized\r\n\r\n"; },
       "the player refused the request", true},
      {"403", [](testing_support::FakeHost& h) { h.reply = "HTTP/1.1 403 Forbidden\r\n\r\n"; },
       "the player refused the request", true},
      {"404", [](testing_support::FakeHost& h) { h.reply = "HTTP/1.0 404 Not Found\r\n\r\n"; },
       "the player refused the request", true},
  };
  // One place where the failure can strike. The trigger step breaks the player before the sequence
  // begins, the other two after a good start, so that each step's own first request is the one
  // that fails.
  struct Step {
    const char* name;
    std::function<void(Watcher&, const Fault&)> act;  // the player fails, then the step runs
    std::string call;                                  // the one request the step makes
    std::string tag;
  } steps[] = {
      {"trigger", [](Watcher& w, const Fault& f) { f.make(w.network.hosts[kKitchen]); w.trigger(kTrigger); },
       kStop, "logAccess"},
      {"song check", [](Watcher& w, const Fault& f) { w.startFor(kKitchen); f.make(w.network.hosts[kKitchen]);
                                                      // 5001 ms is the first moment past the 5000 ms
                                                      // delay, so this tick makes the song check.
                                                      w.tickAfter(5001); },
       kStatus, "handlePlaylistUI"},
      {"generation run", [](Watcher& w, const Fault& f) { w.startFor(kKitchen); f.make(w.network.hosts[kKitchen]);
                                                          w.generate("song", "\\\\pc\\music\\a.mp3"); },
       kStop, "generatePlaylist"},
  };
  // Seven faults at three steps make 21 runs, each with a fresh watcher so that no rest or
  // sequence carries over.
  for (const Fault& f : faults) {
    for (const Step& s : steps) {
      SCOPED_TRACE(std::string(f.name) + " at the " + s.name);
      Watcher w;
      s.act(w, f);
      // One lookup shows that no second call was tried, even for faults that leave no request. It
      // is counted before paths() below, which clears the lookups; startFor has already cleared
      // those of the opening.
      EXPECT_EQ(1u, w.network.lookups.size());
      std::vector<std::string> calls;
      // When the connection is never made, no request is recorded, and the expected list stays
      // empty.
      if (f.connects) calls.push_back(std::string(kKitchen) + " " + s.call);
      EXPECT_EQ(calls, w.paths());
      EXPECT_EQ(0, w.seq.active);
      EXPECT_TRUE(w.processes.starts.empty());
      std::vector<std::string> lines = w.logLines();
      std::string ended = "[" + s.tag + "] Warning: Sequence for " + kKitchen + " ended, " + f.how;
      // The full line must appear exactly once, under the tag of the step that hit the failure.
      EXPECT_EQ(1, std::count(lines.begin(), lines.end(), ended));
      // The step's further calls are neither made nor announced.
      for (const char* unsaid : {"Unable to set message", "Issuing clear command"}) {
        EXPECT_EQ(0, std::count_if(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return l.find(unsaid) != std::string::npos; }))
            << unsaid;
      }
    }
  }
}

// A player that did not answer in time rests: its trigger is not served (said
// once) until kPlayerRestMs have passed, so it cannot hold the watcher again.
TEST(LostPlayer, OneThatRanOutOfTimeRestsBeforeItIsCalledAgain) {
  Watcher w;
  w.network.hosts[kKitchen].receiveErrorAfterPieces = 0;
  w.network.hosts[kKitchen].receiveErrorIsTimeout = true;
  w.trigger(kTrigger);
  ASSERT_EQ(1u, w.paths().size());
  w.logLines();
  // From here on the player would answer again, so the silence that follows comes from the rest
  // alone.
  w.network.hosts.erase(kKitchen);
  // The comma runs the tick first and then the trigger, so the player is triggered three times,
  // 1000 ms apart, all within the rest. The three together log one line.
  for (int i = 0; i < 3; ++i) w.tickAfter(1000), w.trigger(kTrigger);
  EXPECT_TRUE(w.paths().empty());
  EXPECT_EQ(std::vector<std::string>{"[logAccess] Warning: The trigger of 127.0.0.2 is not served: the player did "
                                     "not answer within 5000 ms and is not called for 30 s after that"},
            w.logLines());
  EXPECT_EQ(0, w.seq.active);
  // Together with the 3000 ms above, 33000 ms have been added since the failed call, which is past
  // the rest of 30000 ms.
  w.clock.advance(sequence::kPlayerRestMs);
  w.trigger(kTrigger);
  EXPECT_EQ(1, w.seq.active);
  // Stop, clear, the choose message and the status: the full opening of a sequence.
  EXPECT_EQ(4u, w.paths().size());
}

TEST(LostPlayer, AnotherPlayerThatHangsOnItsBusyAnswerLeavesTheSequenceAlone) {
  Watcher w;
  w.startFor(kKitchen);
  // Den accepts the request and then times out, so its busy answer counts as a call without an
  // answer and starts a rest for Den, not for the player that has the sequence.
  w.network.hosts["Den"].receiveErrorAfterPieces = 0;
  w.network.hosts["Den"].receiveErrorIsTimeout = true;
  w.trigger("/srv/ATCommand/Den/!Generate Playlist Based on Song.m3u");
  EXPECT_EQ(1u, w.paths().size());
  EXPECT_EQ(1, w.seq.active);
  EXPECT_EQ(kKitchen, w.seq.host);
  // Resting, it is not called again.
  w.trigger("/srv/ATCommand/Den/!Generate Playlist Based on Song.m3u");
  EXPECT_TRUE(w.paths().empty());
}

// What the player names when the sequence begins (the song it was playing when
// something else read the trigger, kept after stop and clear) is no choice; a
// song started after that is, and so is the same song started anew after the
// placeholder or nothing.
TEST(SongChoice, OnlyASongStartedAfterTheSequenceBeganIsAChoice) {
  const std::string before = "\\\\pc\\music\\Before.mp3";
  const std::string other = "\\\\pc\\music\\Other.mp3";
  // The placeholder is a file in the player's own directory. It is recognised by its file name and
  // is no choice, but seeing it shows that the earlier song is no longer playing.
  const std::string dummy = "\\\\PC\\ATCommand\\127.0.0.2\\please wait.wav";
  struct Case {
    const char* name;
    std::string atStart;                // what the status names right after the choose message
    std::vector<std::string> checks;    // what it names at each song check
    // Counted from 1. In the third case the checks see the old song, the placeholder and the old
    // song again, so the third one starts the run.
    std::size_t runAt;                  // the check that starts a run (0: none)
  } cases[] = {
      {"still the song of before", before, {before, before, before}, 0},
      {"another song", before, {before, other}, 2},
      {"the same song after the placeholder", before, {before, dummy, before}, 3},
      {"the same song after nothing", before, {"", before}, 2},
      {"the trigger itself, then a song", dummy, {dummy, before}, 2},
      {"stopped with nothing, then a song", "", {"", before}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watcher w;
    w.generatorAnswers("success");
    w.network.replyFor[kKitchen] = statusWith(c.atStart);
    w.startFor(kKitchen);
    std::size_t check = 0;
    for (const std::string& playing : c.checks) {
      ++check;
      w.network.replyFor[kKitchen] = statusWith(playing);
      // The first check needs more than 5000 ms since the start, and each later one more than 2000
      // ms since the check before it.
      w.tickAfter(check == 1 ? 5001 : 2001);
      // With runAt 3 the expected number of starts is 0, 0, 1; with runAt 0 it stays 0 throughout.
      EXPECT_EQ(check >= c.runAt && c.runAt != 0 ? 1u : 0u, w.processes.starts.size()) << "check " << check;
    }
  }
}

// A status without the SourceID field at the start names nothing playing: the
// first song named afterwards is a choice.
TEST(SongChoice, AStatusWithoutTheFieldAtTheStartNamesNothing) {
  Watcher w;
  // The reply is a valid status, so the player does not count as lost, but it has no SourceID
  // line.
  w.network.replyFor[kKitchen] = "HTTP/1.0 200 OK\r\n\r\n[Status]\r\nState=Stopped\r\n[End Status]\r\n";
  w.triggerFor(kKitchen);
  std::vector<std::string> lines = w.logLines();
  // The name is empty here. Nothing is remembered as playing before, so the song at the first
  // check starts a run although it is never preceded by the placeholder.
  EXPECT_EQ("[logAccess] Playlist generation: File playing before the choice: ", lines.back());
  w.generatorAnswers("success");
  w.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\Before.mp3");
  w.tickAfter(5001);
  EXPECT_EQ(1u, w.processes.starts.size());
}

TEST(SongChoice, TheUserTimeoutIsLoggedWithTheHost) {
  Watcher w;
  // Shorter than the 5000 ms delay before the first song check, so the timeout is reached without
  // any check having been made and its line stands alone in the log.
  w.ctx.settings.UserTimeout = 3000;
  w.startFor(kKitchen);
  w.tickAfter(3001);
  EXPECT_EQ(0, w.seq.active);
  EXPECT_EQ(std::vector<std::string>{"[handlePlaylistUI] Playlist generation: No song chosen on 127.0.0.2 within "
                                     "3000 ms, sequence ended"},
            w.logLines());
}

TEST(SongChoice, TimeoutComesFirstAndOnlyPastTheLimit) {
  Watcher w;
  w.ctx.settings.UserTimeout = 10000;
  w.startFor(kKitchen);
  // The placeholder keeps the check at the limit from starting a run, which would change what the
  // rest of the test sees.
  w.network.replyFor[kKitchen] = statusWith("please wait.wav");
  w.clock.setTicks(w.seq.startTick + 10000);
  w.tick();  // exactly the limit: a check, no timeout
  EXPECT_EQ(1, w.seq.active);
  EXPECT_EQ(std::vector<std::string>{std::string(kKitchen) + " /apigetstatus.asp"}, w.paths());
  w.clock.setTicks(w.seq.startTick + 10001);  // a check would also be due: only the timeout happens
  // The last check was made at start + 10000. Moving it back to start + 5000 makes it 5001 ms old
  // at this tick, so another check is due as well. The single request expected below shows that
  // the timeout is handled first and leaves no room for it.
  w.seq.lastSongCheckTick -= 5000;
  w.tick();
  EXPECT_EQ(0, w.seq.active);
  EXPECT_EQ(std::vector<std::string>{std::string(kKitchen) +
                                     " /apimsg.asp?line1=It%27s+been+awhile+and+you+haven%27t+chosen&line2=a+song%2E+"
                                     "+You%27ll+need+to+start+over+now%2E&timeout=3"},
            w.paths());
}

TEST(SongChoice, DelayAndIntervalAreStrictAndTheDummyIsNoChoice) {
  Watcher w;
  w.startFor(kKitchen);
  // In upper case, to show that the placeholder's name is matched without regard to case, while
  // the log keeps the player's spelling.
  w.network.replyFor[kKitchen] = statusWith("\\\\PC\\ATCommand\\127.0.0.2\\PLEASE WAIT.WAV");
  w.tickAfter(5000);  // exactly DelayBeforeSongCheck
  EXPECT_TRUE(w.paths().empty());
  // One millisecond past the delay the check is made, which fixes the comparison as greater than,
  // not greater or equal. The interval is tested the same way below.
  w.tickAfter(1);
  EXPECT_EQ(1u, w.paths().size());
  EXPECT_EQ((std::vector<std::string>{
                "[handlePlaylistUI] Playlist generation: Checking to see if user chose a song yet",
                "[handlePlaylistUI] Playlist generation: File is playing: PLEASE WAIT.WAV"}),
            w.logLines());
  w.tickAfter(2000);  // exactly SongCheckInterval after the check
  EXPECT_TRUE(w.paths().empty());
  w.tickAfter(1);
  EXPECT_EQ(1u, w.paths().size());
  EXPECT_TRUE(w.processes.starts.empty());
}

TEST(SongChoice, AnEarlierSequencesCheckCountsAndOneFarBackDoesNot) {
  Watcher w;
  w.network.replyFor[kKitchen] = statusWith("please wait.wav");
  w.seq.songChecked = true;
  // The earlier check lies at tick 104000. At 105001 the delay since the start at 100000 has
  // passed, but the interval of 2000 ms has not, so no check is made. Starting a sequence must
  // therefore leave songChecked and lastSongCheckTick as they are.
  w.seq.lastSongCheckTick = w.clock.ticks() + 4000;  // a check of an earlier sequence
  w.startFor(kKitchen);
  w.tickAfter(5001);  // past the delay, but only 1,001 ms after that check
  EXPECT_TRUE(w.paths().empty());

  Watcher far;
  far.network.replyFor[kKitchen] = statusWith("please wait.wav");
  far.seq.songChecked = true;
  // The subtraction wraps on purpose. At the tick below, the unsigned distance is 0x80000000 +
  // 5001 ms, which is past any interval; read as a signed number it would be negative, and the
  // check would not be made.
  far.seq.lastSongCheckTick = far.clock.ticks() - 0x80000000u;
  far.startFor(kKitchen);
  far.tickAfter(5001);
  EXPECT_EQ(1u, far.paths().size());
}

// The field name must match in exact case and the first one found wins. The value runs to a CR, a
// LF or the end of the text. An empty value is a result of its own, different from no field at
// all.
TEST(SourceIdOf, TakesTheFirstExactFieldUpToTheLineEnd) {
  const std::pair<std::string, const char*> cases[] = {
      {"x\r\nSourceID=\\\\pc\\music\\a.mp3\r\nSourceID=second\r\n", "\\\\pc\\music\\a.mp3"},
      {"SourceID=\r\n", ""},
      {"SourceID=lf only\nnext", "lf only"},
      {"SourceID=cut at the end", "cut at the end"},
      {"sourceid=lower\r\n", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto value = sequence::sourceIdOf(c.first);
    if (c.second == nullptr) {
      EXPECT_FALSE(value) << c.first;
    } else {
      EXPECT_EQ(c.second, value.value_or("<none>")) << c.first;
    }
  }
}

// The server and the share are cut off and the rest is kept with its folders:
// \\pc\music\Rock\Song.mp3 becomes Rock\Song.mp3. There must be two leading backslashes and a
// server, a share and a rest that are not empty; drive paths, stream addresses and bare names give
// nothing.
TEST(MatchName, TakesThePathBelowTheShare) {
  const std::pair<const char*, const char*> cases[] = {
      {"\\\\pc\\music\\Rock\\Song.mp3", "Rock\\Song.mp3"},
      {"\\\\pc\\music\\Song.mp3", "Song.mp3"},
      {"\\\\pc\\music\\", nullptr},
      {"\\\\pc\\music", nullptr},
      {"z\\PC\\ATCommand\\127.0.0.2\\please wait.wav", nullptr},
      {"C:\\music\\Song.mp3", nullptr},
      {"\\\\\\music\\Song.mp3", nullptr},
      {"\\\\pc\\\\Song.mp3", nullptr},
      {"http://radio.example/stream", nullptr},
      {"Song.mp3", nullptr},
      {"\\", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto match = sequence::matchName(c.first);
    if (c.second == nullptr) {
      EXPECT_FALSE(match) << c.first;
    } else {
      EXPECT_EQ(c.second, match.value_or("<none>")) << c.first;
    }
  }
}

TEST(GenerationRun, SuccessQueuesAndPlaysInOrder) {
  Watcher w;
  w.startFor(kKitchen);
  // The old result must be deleted before the generator runs, or a run that wrote nothing would
  // pass for a success. The deletion is checked below.
  w.files.files["/var/lib/sentrel/plresult.txt"] = "success\r\n";  // stale, from an earlier run
  // The result word is accepted in upper case as well.
  w.generatorAnswers("SUCCESS");
  w.processes.errorLines = {"a note"};
  w.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\Rock\\Song.mp3");
  w.tickAfter(5001);
  // The player is stopped and cleared before the long generation step, and the new list is queued
  // before the success message and the play command.
  EXPECT_EQ((std::vector<std::string>{
                std::string(kKitchen) + " /apigetstatus.asp", std::string(kKitchen) + " " + kStop,
                std::string(kKitchen) + " " + kClear,
                std::string(kKitchen) + " /apimsg.asp?line1=Generating+playlist+from%3A&line2=Song%2Emp3&timeout=10",
                std::string(kKitchen) + " /apiqfile.asp?type=list&file=Auto+Generated+Playlist%2Em3u",
                std::string(kKitchen) +
                    " /apimsg.asp?line1=Playlist+generation+was+successful%2E&line2=Now+playing%3A+Auto+Generated+"
                    "Playlist%2Em3u&timeout=3",
                std::string(kKitchen) + " /apicmd.asp?cmd=play"}),
            w.paths());
  EXPECT_EQ(0, w.seq.active);
  EXPECT_EQ(std::vector<std::string>{"/var/lib/sentrel/plresult.txt"}, w.files.deleted);
  // The job file has four lines, each ended by CR LF: the type, the path below the share, the
  // playlist to write and the file for the result. The generator is given the path of this file as
  // its single argument.
  EXPECT_EQ("song\r\nRock\\Song.mp3\r\n/srv/ATCommand/Auto Generated Playlist.m3u\r\n/var/lib/sentrel/plresult.txt\r\n",
            w.files.files["/var/lib/sentrel/pl.txt"]);
  ASSERT_EQ(1u, w.processes.starts.size());
  EXPECT_EQ("/opt/sentrel/Vorblend", w.processes.starts[0].program);
  EXPECT_EQ(std::vector<std::string>{"/var/lib/sentrel/pl.txt"}, w.processes.starts[0].args);
  std::vector<std::string> lines = w.logLines();
  auto has = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); };
  EXPECT_TRUE(has("[generatePlaylist] Playlist generation: Filename from AT is \\\\pc\\music\\Rock\\Song.mp3"));
  EXPECT_TRUE(has("[generatePlaylist] Playlist generation: Trying to match filename Rock\\Song.mp3"));
  EXPECT_TRUE(has("[generatePlaylist] Playlist generation: Generating playlist via /opt/sentrel/Vorblend"));
  EXPECT_TRUE(has("[generatePlaylist] a note"));
  EXPECT_TRUE(has("[generatePlaylist] Playlist generation: Successfully created playlist!"));
}

TEST(GenerationRun, OnlyANewlyNamedSongStartsARun) {
  Watcher w;
  w.startFor(kKitchen);
  // This answer fails the song but not the sequence, so the user can go on to choose another one.
  w.generatorAnswers("not found");
  const std::string missing = "\\\\pc\\music\\Missing.mp3";
  // What the player names at each check, and the runs started so far. A run
  // sends stop, clear, the generation message and the failure message.
  const std::pair<std::string, std::size_t> checks[] = {
      {"", 0},  // stopped and cleared, nothing playing: no choice yet
      {"", 0},
      {missing, 1},
      {missing, 1},  // the failed song, still playing: not tried again
      {missing, 1},
      {"", 1},       // nothing playing: the failure is forgotten
      {missing, 2},  // chosen again
      {"\\\\pc\\ATCommand\\127.0.0.2\\please wait.wav", 2},
      {missing, 3},
  };
  std::size_t check = 0;
  for (const auto& c : checks) {
    // The trace shows the index from 0, and the increment leaves check counted from 1 for the wait
    // below.
    SCOPED_TRACE(check++);
    w.network.replyFor[kKitchen] = statusWith(c.first);
    w.tickAfter(check == 1 ? 5001 : 2001);
    std::vector<std::string> paths = w.paths();
    EXPECT_EQ(c.second, w.processes.starts.size());
    // A check alone makes one request, the status. A run that fails adds stop, clear, the
    // generation message and the failure message, which makes five.
    bool ran = paths.size() > 1;
    EXPECT_EQ(ran ? 5u : 1u, paths.size());
    if (ran) {
      EXPECT_EQ(std::string(kKitchen) + " " + kFailed, paths.back());
    }
    EXPECT_EQ(1, w.seq.active);
  }
  w.generatorAnswers("success");
  w.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\Found.mp3");
  w.tickAfter(2001);
  // Three failed runs and this one. The new song starts it although the failed one was playing at
  // the check before, with nothing in between.
  EXPECT_EQ(4u, w.processes.starts.size());
  EXPECT_EQ(0, w.seq.active);
  // Failed runs do not move the start, so the user's time limit is still counted from the trigger.
  EXPECT_EQ(100000u, w.seq.startTick);
}

TEST(GenerationRun, ANewSequenceForgetsTheFailedSong) {
  Watcher w;
  w.startFor(kKitchen);
  w.generatorAnswers("not mixable");
  w.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\Flat.mp3");
  w.tickAfter(5001);
  // Far past the user's time limit, so this tick ends the sequence instead of making a check.
  w.clock.advance(200000);
  w.tick();  // the user timeout ends it
  ASSERT_EQ(0, w.seq.active);
  // The new sequence must begin with nothing playing. If the status named Flat.mp3 at the start,
  // that song would count as playing before and would be no choice for that reason alone.
  w.network.replyFor[kKitchen] = statusWith("");
  w.startFor(kKitchen);
  w.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\Flat.mp3");
  w.tickAfter(5001);
  EXPECT_EQ(2u, w.processes.starts.size());
}

TEST(GenerationRun, HardFailuresEndTheSequence) {
  Watcher missing;  // the generator cannot be started: no result file
  missing.processes.installed.clear();
  // An old success is in place while the generator cannot start. The expected failure message
  // shows that the old file was removed and not read.
  missing.files.files["/var/lib/sentrel/plresult.txt"] = "success\r\n";
  missing.startFor(kKitchen);
  missing.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\Song.mp3");
  missing.tickAfter(5001);
  EXPECT_EQ(std::string(kKitchen) +
                " /apimsg.asp?line1=Playlist+generation+failed%3A&line2=Unable+to+open+result+file%2E&timeout=5",
            missing.paths().back());
  EXPECT_EQ(0, missing.seq.active);

  // A result file that cannot be removed may hold an old "success": the run is
  // not started.
  Watcher stale;
  stale.generatorAnswers("not found");
  stale.files.files["/var/lib/sentrel/plresult.txt"] = "success\r\n";
  // In the fake file system this also makes deleting the file fail.
  stale.files.unwritable.insert("/var/lib/sentrel/plresult.txt");
  stale.startFor(kKitchen);
  stale.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\Song.mp3");
  stale.tickAfter(5001);
  EXPECT_EQ(std::string(kKitchen) +
                " /apimsg.asp?line1=Playlist+generation+failed%3A&line2=Unable+to+open+result+file%2E&timeout=5",
            stale.paths().back());
  EXPECT_EQ(0, stale.seq.active);
  EXPECT_TRUE(stale.processes.starts.empty());
  // The job file is not there either, so the old result is dealt with before the job is written.
  EXPECT_EQ(0u, stale.files.files.count("/var/lib/sentrel/pl.txt"));

  Watcher unwritable;
  // Without its job file the generator has nothing to work from, so it is not started and the
  // sequence ends.
  unwritable.files.unwritable.insert("/var/lib/sentrel/pl.txt");
  unwritable.startFor(kKitchen);
  unwritable.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\Song.mp3");
  unwritable.tickAfter(5001);
  EXPECT_EQ(std::string(kKitchen) +
                " /apimsg.asp?line1=Playlist+generation+failed%3A&line2=Unable+to+write+config+file%2E&timeout=5",
            unwritable.paths().back());
  EXPECT_EQ(0, unwritable.seq.active);
  EXPECT_TRUE(unwritable.processes.starts.empty());
}

// The generator runs within PlaylistGeneratorTimeout and can be stopped; one
// that ran out of time fails the run as a missing result does, and one ended
// because the watcher stops ends the sequence without a word to the player.
TEST(GenerationRun, TheGeneratorIsBoundedByItsTimeLimitAndTheStop) {
  const std::string generating =
      std::string(kKitchen) + " /apimsg.asp?line1=Generating+playlist+from%3A&line2=Song%2Emp3&timeout=10";
  const std::string failed =
      std::string(kKitchen) +
      " /apimsg.asp?line1=Playlist+generation+failed%3A&line2=Unable+to+open+result+file%2E&timeout=5";
  // setting goes in as PlaylistGeneratorTimeout and limitMs is the limit the process is to be
  // started with; 0 is passed on as 0. end is how the fake process reports that it finished.
  struct Case {
    const char* name;
    std::int32_t setting;
    platform::ProcessEnd end;
    std::uint32_t limitMs;
    std::string lastCall;
    const char* line;
  } cases[] = {
      {"timed out", 120000, platform::ProcessEnd::kTimedOut, 120000, failed,
       "[generatePlaylist] Error: The generator did not end within 120000 ms (PlaylistGeneratorTimeout) and was "
       "ended"},
      {"stopped", 0, platform::ProcessEnd::kStopped, 0, generating,
       "[generatePlaylist] The watcher is stopping: the generator was ended"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Watcher w;
    w.ctx.settings.PlaylistGeneratorTimeout = c.setting;
    w.generatorAnswers("success");  // written, but not to be trusted after a cut-short run
    w.processes.end = c.end;
    w.startFor(kKitchen);
    w.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\Song.mp3");
    w.tickAfter(5001);
    ASSERT_EQ(1u, w.processes.starts.size());
    EXPECT_EQ(c.limitMs, w.processes.starts[0].timeLimitMs);
    EXPECT_TRUE(w.processes.starts[0].stoppable);
    // After a timeout the player is shown the failure. After a stop the last request is still the
    // generation message from before the run, so nothing was sent afterwards.
    EXPECT_EQ(c.lastCall, w.paths().back());
    EXPECT_EQ(0, w.seq.active);
    std::vector<std::string> lines = w.logLines();
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), c.line));
  }
}

// Each failed file or program operation of a run is logged with the system's
// reason after the line's own text.
TEST(GenerationRun, FailedOperationsLogTheSystemsReason) {
  // The first two cases arrange the same fault and look for different lines: one run without a
  // generator logs both the failed start and the missing result.
  struct Case {
    const char* what;
    std::function<void(Watcher&)> arrange;
    const char* line;
  } cases[] = {
      {"generator missing", [](Watcher& w) { w.processes.installed.clear(); },
       "[generatePlaylist] Error: Unable to start /opt/sentrel/Vorblend: No such file or directory; "
       "PlaylistGeneratorFilename names it, in the watcher's folder"},
      {"no result written", [](Watcher& w) { w.processes.installed.clear(); },
       "[generatePlaylist] Error: Unable to open result file '/var/lib/sentrel/plresult.txt': No such file or directory; "
       "the generator wrote no result (the lines above say why)"},
      {"job file refused", [](Watcher& w) { w.files.unwritable.insert("/var/lib/sentrel/pl.txt"); },
       "[generatePlaylist] Error: Unable to write config file '/var/lib/sentrel/pl.txt': Permission denied"},
      {"old result kept",
       [](Watcher& w) {
         w.files.files["/var/lib/sentrel/plresult.txt"] = "not found\r\n";
         w.files.unwritable.insert("/var/lib/sentrel/plresult.txt");
       },
       "[generatePlaylist] Error: Unable to delete result file '/var/lib/sentrel/plresult.txt': Permission denied; "
       "the generator is not started, so that an old result is not taken for a new one"},
      {"line break in the playlist path", [](Watcher& w) { w.ctx.settings.PlaylistOutputFilename = "/o/A\ro.m3u"; },
       "[generatePlaylist] Error: Unable to write config file '/var/lib/sentrel/pl.txt': its playlist path holds a "
       "line break, which would split its lines"},
  };
  // Each case has its own watcher and must log its line exactly once, with the whole text equal.
  for (const Case& c : cases) {
    Watcher w;
    c.arrange(w);
    w.startFor(kKitchen);
    w.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\Song.mp3");
    w.tickAfter(5001);
    std::vector<std::string> lines = w.logLines();
    EXPECT_EQ(1, std::count(lines.begin(), lines.end(), c.line)) << c.what;
  }
  // A result file that is simply not there is no failure.
  Watcher w;
  // No old result exists here, so the deletion before the run finds nothing. That must not be
  // logged as an error.
  w.generatorAnswers("success");
  w.startFor(kKitchen);
  w.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\Song.mp3");
  w.tickAfter(5001);
  for (const std::string& line : w.logLines()) EXPECT_EQ(std::string::npos, line.find("Unable")) << line;
}

// Neither name has a path below a share to look up. The player gets the message for a song that
// cannot be mixed, no job file is written, and the sequence goes on so that another song can be
// chosen.
TEST(GenerationRun, SourceIdWithoutAShareIsNoSongToMix) {
  for (const char* sourceId : {"\\\\pc", "http://radio.example/stream"}) {
    Watcher w;
    w.startFor(kKitchen);
    w.network.replyFor[kKitchen] = statusWith(sourceId);
    w.tickAfter(5001);
    EXPECT_EQ(std::string(kKitchen) + " " + kFailed, w.paths().back()) << sourceId;
    EXPECT_EQ(1, w.seq.active);
    EXPECT_TRUE(w.processes.starts.empty());
    EXPECT_EQ(0u, w.files.files.count("/var/lib/sentrel/pl.txt"));
  }
}

// The player's words go into the log: a control character in them (an escape
// sequence, a tab, a lone CR of a forged line) reaches no log line as it is. The
// generator's own lines are shown the same way.
TEST(GenerationRun, ThePlayersSongAndTheGeneratorsWordsReachTheLogPrintable) {
  Watcher w;
  w.startFor(kKitchen);
  w.generatorAnswers("not mixable");
  w.processes.errorLines = {"Error \x1b[2Jin\tbox"};
  // Each control character turns into one question mark: the three before the bracket give three,
  // and the one after 2J gives one. The printable [2J stays, harmless without its escape
  // character.
  w.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\pleas\x16\x0f\x1b[2J\x7f.mp3");
  w.tickAfter(5001);
  // The replacement is for the log; a name with such characters does not keep the generator from
  // being started.
  ASSERT_EQ(1u, w.processes.starts.size());
  std::vector<std::string> lines = w.logLines();
  for (const char* expected : {"[handlePlaylistUI] Playlist generation: File is playing: pleas???[2J?.mp3",
                               "[generatePlaylist] Playlist generation: Filename from AT is \\\\pc\\music\\pleas???[2J?.mp3",
                               "[generatePlaylist] Playlist generation: Trying to match filename pleas???[2J?.mp3",
                               "[generatePlaylist] Error ?[2Jin?box"}) {
    EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
  }
}

TEST(GenerationRun, AStatusCutAtItsAreaIsNotActedOn) {
  Watcher w;
  w.startFor(kKitchen);
  // The name alone is longer than the 4095 characters that are kept. Cut there, the reply would
  // still hold a plausible SourceID, so the whole status has to be dropped, not just its end.
  w.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\" + std::string(5000, 'x'));
  w.network.hosts[kKitchen].pieceSizes = {4000};
  w.tickAfter(5001);
  EXPECT_TRUE(w.processes.starts.empty());
  EXPECT_EQ(0u, w.files.files.count("/var/lib/sentrel/pl.txt"));
  // An overlong reply is no lost player: the sequence stays active and a later check may succeed.
  EXPECT_EQ(1, w.seq.active);
  std::vector<std::string> lines = w.logLines();
  EXPECT_EQ(1, std::count(lines.begin(), lines.end(),
                          "[ATGetStatus] Unable to get status from 127.0.0.2: the reply is longer than 4095 "
                          "characters and is not used"));
}

// However much the generator writes, the log gets its first 100 and last 20
// lines and one line for those between; a generator that says little is logged
// whole.
TEST(GenerationRun, TheGeneratorsLinesAreBoundedInTheLog) {
  // 120 is the most that is logged whole, being 100 first and 20 last lines; 121 is the first
  // count that leaves one out.
  for (int written : {3, 120, 121, 130}) {
    SCOPED_TRACE(written);
    Watcher w;
    w.generatorAnswers("not mixable");
    for (int i = 1; i <= written; ++i) w.processes.errorLines.push_back("line " + std::to_string(i));
    w.startFor(kKitchen);
    w.network.replyFor[kKitchen] = statusWith("\\\\pc\\music\\Song.mp3");
    w.tickAfter(5001);
    std::vector<std::string> logged;
    for (const std::string& line : w.logLines()) {
      // Keeps the generator's own lines and the line about those left out; the sequence's other
      // log lines are not compared.
      if (line.rfind("[generatePlaylist] line ", 0) == 0 || line.find("left out") != std::string::npos) {
        logged.push_back(line);
      }
    }
    std::vector<std::string> expected;
    int leftOut = written > 120 ? written - 120 : 0;
    for (int i = 1; i <= written; ++i) {
      if (leftOut > 0 && i == 101) {
        expected.push_back("[generatePlaylist] ... " + std::to_string(leftOut) +
                           " lines of the generator's output left out ...");
      }
      if (leftOut == 0 || i <= 100 || i > written - 20) expected.push_back("[generatePlaylist] line " + std::to_string(i));
    }
    EXPECT_EQ(expected, logged);
  }
}

TEST(GenerationRun, UnknownTypeIsRefusedBeforeAnyCall) {
  Watcher w;
  w.startFor(kKitchen);
  // The type is checked before the player is stopped or cleared, so a wrong one leaves both the
  // player and the running sequence as they were.
  w.generate("artist", "\\\\pc\\music\\Song.mp3");
  EXPECT_TRUE(w.paths().empty());
  EXPECT_EQ(std::vector<std::string>{"[generatePlaylist] ERROR - unknown playlist type artist"}, w.logLines());
  EXPECT_EQ(1, w.seq.active);
}

}  // namespace
