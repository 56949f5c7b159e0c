#include "atlink/at_commands.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "atlink/http_client.h"
#include "testing/fake_network.h"
#include "testing/loopback_server.h"
#include "testing/test_watcher.h"

namespace atlink {
namespace {

using testing_support::TestWatcher;
using Call = std::function<CallResult(core::WatcherContext&)>;

// A loopback address, because it serves both as the key of the fake network's host table and as
// the address the real server binds in the last test.
const char kHost[] = "127.0.0.2";

TEST(UrlEncode, KeepsLettersAndDigitsTurnsBlanksIntoPlusAndEncodesEverythingElse) {
  // The text is a std::string since one case holds a zero byte; that case passes its length, 5, as
  // a plain literal would end at the zero.
  struct Case {
    std::string text;
    const char* encoded;
  } cases[] = {
      {"", ""},
      {"Choose a song to generate an ", "Choose+a+song+to+generate+an+"},
      {"instant-mix playlist from.", "instant%2Dmix+playlist+from%2E"},
      {"\xE9", "%E9"},
      {"-._*~", "%2D%2E%5F%2A%7E"},
      {"+%&", "%2B%25%26"},
      {"AZaz09", "AZaz09"},
      {std::string("\x01\x7f\x80\xff\0", 5), "%01%7F%80%FF%00"},
      {"\\\\PC\\music\\Song.mp3", "%5C%5CPC%5Cmusic%5CSong%2Emp3"},
  };
  for (const Case& c : cases) EXPECT_EQ(urlEncode(c.text), c.encoded) << c.text;
}

// One call with the exact path it must request. The call takes the context as its argument, so the
// same case can run against a fresh watcher for each password.
struct PathCase {
  const char* name;
  Call call;
  std::string path;  // empty: refused without a request
};

// The fill constructor of std::string repeats a single character only, and "%2E" has three.
std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

CallResult status(core::WatcherContext& ctx) {
  std::string reply;
  return ATGetStatus(ctx, kHost, &reply);
}

std::vector<PathCase> pathCases() {
  const std::string command200(200, 'c');
  const std::string file296(296, 'f');
  const std::string dots296(296, '.');
  return {
      {"status", status, "/apigetstatus.asp"},
      {"empty message", [](auto& ctx) { return ATSetMessage(ctx, kHost, "", "", -1); },
       "/apimsg.asp?line1=+&line2=+"},
      {"choose message",
       [](auto& ctx) {
         return ATSetMessage(ctx, kHost, ctx.settings.MsgLine1ChooseSong, ctx.settings.MsgLine2ChooseSong, 0);
       },
       "/apimsg.asp?line1=Choose+a+song+to+generate+an+&line2=instant%2Dmix+playlist+from%2E&timeout=0"},
      {"negative timeout", [](auto& ctx) { return ATSetMessage(ctx, kHost, "a+b", "50% & more", -5); },
       "/apimsg.asp?line1=a%2Bb&line2=50%25+%26+more&timeout=-5"},
      {"play", [](auto& ctx) { return ATCommand(ctx, kHost, "play"); }, "/apicmd.asp?cmd=play"},
      {"command unchanged", [](auto& ctx) { return ATCommand(ctx, kHost, "a b&c"); }, "/apicmd.asp?cmd=a b&c"},
      {"command of 200", [=](auto& ctx) { return ATCommand(ctx, kHost, command200); },
       "/apicmd.asp?cmd=" + command200},
      {"command of 201", [=](auto& ctx) { return ATCommand(ctx, kHost, command200 + "c"); }, ""},
      {"queue playlist",
       [](auto& ctx) { return ATQueueFile(ctx, kHost, "list", ctx.settings.PlaylistOutputBaseFilename); },
       "/apiqfile.asp?type=list&file=Auto+Generated+Playlist%2Em3u"},
      {"queue 300", [=](auto& ctx) { return ATQueueFile(ctx, kHost, "list", file296); },
       "/apiqfile.asp?type=list&file=" + file296},
      {"queue 301", [=](auto& ctx) { return ATQueueFile(ctx, kHost, "list", file296 + "f"); }, ""},
      {"queue path over 511 after encoding", [=](auto& ctx) { return ATQueueFile(ctx, kHost, "list", dots296); },
       "/apiqfile.asp?type=list&file=" + repeated("%2E", 296)},
  };
}

TEST(PlayerCalls, SendTheirPathsOnPort80WithAuthorizationExactlyWhenAPasswordIsSet) {
  for (const char* password : {"", "s3cret"}) {
    for (const PathCase& c : pathCases()) {
      SCOPED_TRACE(std::string(c.name) + " / password '" + password + "'");
      testing_support::FakeNetwork network;
      TestWatcher watcher(network);
      watcher.ctx.settings.ATPassword = password;
      const std::string& path = c.path;
      EXPECT_EQ(c.call(watcher.ctx).outcome, path.empty() ? CallOutcome::kNotSent : CallOutcome::kDone);
      EXPECT_TRUE(watcher.lines().empty());
      if (path.empty()) {
        EXPECT_TRUE(network.requests.empty());
        EXPECT_TRUE(network.lookups.empty());
        continue;
      }
      ASSERT_EQ(network.requests.size(), 1u);
      EXPECT_EQ(network.requests[0].host, kHost);
      EXPECT_EQ(network.requests[0].port, 80);
      std::string auth = *password ? "Authorization: Basic OnMzY3JldA==\r\n" : "";
      EXPECT_EQ(network.requests[0].bytes, "GET " + path + " HTTP/1.0\r\nAccept: */*\r\n" + auth + "\r\n");
      EXPECT_EQ(network.requests[0].path(), path.substr(0, path.find(' ')));
    }
  }
}

// How each way of failing reaches the caller: the outcome tells a player that
// is off or hangs from one that failed once, and the lines say it once each.
TEST(PlayerCalls, EachNetworkFailureHasItsOutcomeAndItsLines) {
  struct CallCase {
    const char* name;
    Call call;
    const char* line;
  } calls[] = {
      {"status", status, "[ATGetStatus] Unable to get status from 127.0.0.2"},
      {"message", [](auto& ctx) { return ATSetMessage(ctx, kHost, "a", "b", 5); },
       "[ATSetMessage] Unable to set message on 127.0.0.2"},
      {"command", [](auto& ctx) { return ATCommand(ctx, kHost, "stop"); },
       "[ATCommand] Unable to execute command on 127.0.0.2"},
      {"queue", [](auto& ctx) { return ATQueueFile(ctx, kHost, "list", "x.m3u"); },
       "[ATQueueFile] Unable to queue file on 127.0.0.2"},
  };
  struct FaultCase {
    const char* name;
    std::function<void(testing_support::FakeHost&)> arrange;
    CallOutcome outcome;
    std::string clientLine;
    bool callLine;  // the call adds its own line
  } faults[] = {
      {"send fails", [](auto& h) { h.sendFails = true; }, CallOutcome::kFailed,
       "[httpRequest] send() to 127.0.0.2 port 80 failed, error 10054 (fake error 10054).", true},
      {"reply never ends",
       [](auto& h) {
         h.receiveErrorAfterPieces = 0;
         h.receiveErrorIsTimeout = true;
       },
       CallOutcome::kNoAnswer, "[httpRequest] recv() from 127.0.0.2 port 80 timed out: the reply did not end within 5000 ms.",
       true},
      {"unresolvable", [](auto& h) { h.resolvable = false; }, CallOutcome::kUnreachable,
       "[resolveHostname] ERR: Unable to resolve '127.0.0.2', error 11001 (fake error 11001)"
       "; name the player's folder after its address or a host name this PC resolves",
       false},
      {"refused", [](auto& h) { h.refuseConnection = true; }, CallOutcome::kUnreachable,
       "[httpRequest] ERR: Unable to connect to 127.0.0.2 port 80, error 10061 (fake error 10061)"
       "; check that the player is on and has that address",
       false},
      {"no connection in time", [](auto& h) { h.connectTimesOut = true; }, CallOutcome::kNoAnswer,
       "[httpRequest] ERR: Unable to connect to 127.0.0.2 port 80, no connection within 5000 ms"
       "; check that the player is on and has that address",
       false},
  };
  for (const CallCase& c : calls) {
    for (const FaultCase& f : faults) {
      SCOPED_TRACE(std::string(c.name) + " / " + f.name);
      testing_support::FakeNetwork network;
      f.arrange(network.hosts[kHost]);
      TestWatcher watcher(network);
      watcher.ctx.settings.ATPassword = "s3cret";
      CallResult result = c.call(watcher.ctx);
      EXPECT_EQ(result.outcome, f.outcome);
      EXPECT_FALSE(result.reason.empty());
      std::vector<std::string> expected{f.clientLine};
      if (f.callLine) expected.push_back(c.line);
      EXPECT_EQ(watcher.lines(), expected);
      for (const std::string& line : watcher.lines()) EXPECT_EQ(line.find("s3cret"), std::string::npos);
    }
  }
}

TEST(PlayerCalls, StatusReplyIsEmptyWhenNoConnectionIsMade) {
  testing_support::FakeNetwork network;
  network.hosts[kHost].refuseConnection = true;
  TestWatcher watcher(network);
  std::string reply = "old";
  EXPECT_EQ(ATGetStatus(watcher.ctx, kHost, &reply).outcome, CallOutcome::kUnreachable);
  EXPECT_EQ(reply, "");
}

TEST(PlayerCalls, RepliesLargerThanTheDiscardAreaStillCountAsDone) {
  testing_support::FakeNetwork network;
  network.hosts[kHost].reply = "HTTP/1.0 200 OK\r\n\r\n" + std::string(700, 'r');  // 719 bytes
  network.hosts[kHost].pieceSizes = {300, 300};
  TestWatcher watcher(network);
  EXPECT_TRUE(ATSetMessage(watcher.ctx, kHost, "a", "b", -1));  // 511 kept: 208 left out
  EXPECT_TRUE(ATCommand(watcher.ctx, kHost, "play"));            // 255 kept: 464 left out
  const std::string warning =
      "[httpRequest] Warning - more data was received than could be stored in the output buffer";
  EXPECT_EQ(watcher.lines(), (std::vector<std::string>{warning + " (208 bytes from 127.0.0.2 did not fit)",
                                                     warning + " (464 bytes from 127.0.0.2 did not fit)"}));
}

// What the player answers, as a call takes it: only a reply that begins with
// "HTTP/1.x NNN" is one, and only a 2xx status is done. Every other reply is
// logged once, with the host and what to do where the user can do something.
TEST(PlayerCalls, TheRepliesOfAPlayerAsACallTakesThem) {
  const std::string answered = "[ATCommand] Warning: 127.0.0.2 answered ";
  const std::string unable = "[ATCommand] Unable to execute command on 127.0.0.2: ";
  const std::string noStatusLine = unable + "the reply does not begin with a status line HTTP/1.x NNN ('";
  struct Case {
    std::string reply;
    const char* password;
    CallOutcome outcome;
    std::string line;  // empty: nothing logged
  } cases[] = {
      {"HTTP/1.0 200 OK\r\n\r\nError 0 - Success", "pw", CallOutcome::kDone, ""},
      {"HTTP/1.1 204 No Content\r\n\r\n", "pw", CallOutcome::kDone, ""},
      {"HTTP/1.0 200\r\n\r\n", "", CallOutcome::kDone, ""},
      {"HTTP/1.0 200", "", CallOutcome::kDone, ""},
      {"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n", "pw", CallOutcome::kRefused,
       answered + "HTTP/1.0 401 Unauthorized: ATPassword does not match the player's password; correct it in "
                  "/etc/sentrel/sentrel.cfg"},
      {"HTTP/1.0 401 Unauthorized\r\n\r\n", "", CallOutcome::kRefused,
       answered + "HTTP/1.0 401 Unauthorized: the player wants a password, set ATPassword in /etc/sentrel/sentrel.cfg"},
      {"HTTP/1.0 403 Forbidden\r\n\r\n", "", CallOutcome::kRefused,
       answered + "HTTP/1.0 403 Forbidden: the player refuses this PC; check the player's own settings"},
      {"HTTP/1.0 404 Not Found\r\n\r\n", "", CallOutcome::kRefused,
       answered + "HTTP/1.0 404 Not Found: this is not a player's page; check that the folder names the player"},
      {"HTTP/1.0 503 Busy\x1b[2J\rforged line\n", "", CallOutcome::kFailed, answered + "HTTP/1.0 503 Busy?[2J"},
      {"HTTP/1.0 500 " + std::string(200, 'x'), "", CallOutcome::kFailed,
       answered + "HTTP/1.0 500 " + std::string(67, 'x')},
      {"Error 0 - Success", "", CallOutcome::kFailed, noStatusLine + "Error 0 - Success')"},
      {"garbage\r\n\r\nSourceID=\\\\pc\\music\\a.mp3\r\n", "", CallOutcome::kFailed, noStatusLine + "garbage')"},
      {"HTTP/1.0 2000000000000000000000 OK\r\n\r\n", "", CallOutcome::kFailed,
       noStatusLine + "HTTP/1.0 2000000000000000000000 OK')"},
      {"HTTP/1.0 20 OK\r\n\r\n", "", CallOutcome::kFailed, noStatusLine + "HTTP/1.0 20 OK')"},
      {"HTTP/2 200 OK\r\n\r\n", "", CallOutcome::kFailed, noStatusLine + "HTTP/2 200 OK')"},
      {"HTTP/1.0 2x0 OK\r\n\r\n", "", CallOutcome::kFailed, noStatusLine + "HTTP/1.0 2x0 OK')"},
      {"http/1.0 200 OK\r\n\r\n", "", CallOutcome::kFailed, noStatusLine + "http/1.0 200 OK')"},
      {"\r\nHTTP/1.0 200 OK\r\n\r\n", "", CallOutcome::kFailed, noStatusLine + "')"},
      {"", "", CallOutcome::kFailed, unable + "the player closed the connection without a reply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    testing_support::FakeNetwork network;
    network.hosts[kHost].reply = c.reply;
    network.hosts[kHost].pieceSizes = {5, 5};  // the status line arrives in pieces
    TestWatcher watcher(network);
    watcher.ctx.settings.ATPassword = c.password;
    // The hint names the settings file that was read.
    watcher.ctx.configPath = "/etc/sentrel/sentrel.cfg";
    CallResult result = ATCommand(watcher.ctx, kHost, "stop");
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(watcher.lines(), c.line.empty() ? std::vector<std::string>() : std::vector<std::string>{c.line});
  }
}

// A status longer than its area would give a SourceID cut short: it is not
// used, whatever it names.
TEST(PlayerCalls, AStatusLongerThanItsAreaIsNotUsed) {
  const std::string head = "HTTP/1.0 200 OK\r\n\r\n[Status]\r\nSourceID=\\\\pc\\music\\";
  for (std::size_t size : {kMostStatusCharacters, kMostStatusCharacters + 1}) {
    SCOPED_TRACE(size);
    testing_support::FakeNetwork network;
    network.hosts[kHost].reply = head + std::string(size - head.size(), 'x');
    TestWatcher watcher(network);
    std::string reply;
    CallResult result = ATGetStatus(watcher.ctx, kHost, &reply);
    if (size == kMostStatusCharacters) {
      EXPECT_TRUE(result);
      EXPECT_EQ(reply.size(), size);
      EXPECT_TRUE(watcher.lines().empty());
      continue;
    }
    EXPECT_EQ(result.outcome, CallOutcome::kFailed);
    EXPECT_EQ(reply, "");
    EXPECT_EQ(watcher.lines(),
              (std::vector<std::string>{"[httpRequest] Warning - more data was received than could be stored in the "
                                        "output buffer (1 bytes from 127.0.0.2 did not fit)",
                                        "[ATGetStatus] Unable to get status from 127.0.0.2: the reply is longer than "
                                        "4095 characters and is not used"}));
  }
}

// A host comes from a folder name: in a call's own lines it is printable too.
TEST(PlayerCalls, TheHostReachesTheLogPrintable) {
  testing_support::FakeNetwork network;
  const std::string forged = "den\n[ATCommand] forged";
  network.hosts[forged].reply = "";
  TestWatcher watcher(network);
  EXPECT_FALSE(ATCommand(watcher.ctx, forged, "stop"));
  EXPECT_EQ(watcher.lines(), std::vector<std::string>{"[ATCommand] Unable to execute command on den?[ATCommand] forged: "
                                                      "the player closed the connection without a reply"});
}

TEST(PlayerCalls, StatusOfARealPlayerOnPort80) {
  const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n[Status]\r\nSourceID=\\\\PC\\music\\a.mp3\r\n";
  testing_support::LoopbackServer server(kHost, 80, testing_support::ServerScript{{reply}});
  if (!server.bound()) GTEST_SKIP() << "cannot bind 127.0.0.2:80 (needs root or CAP_NET_BIND_SERVICE): "
                                    << server.bindError();
  TestWatcher watcher(server.clientNetwork());
  watcher.ctx.settings.ATPassword = "s3cret";
  std::string status;
  EXPECT_TRUE(ATGetStatus(watcher.ctx, kHost, &status));
  EXPECT_EQ(status, reply);
  EXPECT_EQ(server.request(),
            "GET /apigetstatus.asp HTTP/1.0\r\nAccept: */*\r\nAuthorization: Basic OnMzY3JldA==\r\n\r\n");
  EXPECT_TRUE(watcher.lines().empty());
}

}  // namespace
}  // namespace atlink
