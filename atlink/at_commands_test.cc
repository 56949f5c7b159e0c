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
using Call = std::function<int(core::WatcherContext&)>;

const char kHost[] = "127.0.0.2";

TEST(UrlEncode, KeepsLettersAndDigitsTurnsBlanksIntoPlusAndEncodesEverythingElse) {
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

struct PathCase {
  const char* name;
  Call call;
  std::string path;  // empty: refused without a request
};

std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

std::vector<PathCase> pathCases() {
  const std::string command200(200, 'c');
  const std::string file296(296, 'f');
  const std::string dots296(296, '.');
  return {
      {"status", [](auto& ctx) { char r[4096]; return ATGetStatus(ctx, kHost, r, sizeof r); }, "/apigetstatus.asp"},
      {"empty message", [](auto& ctx) { return ATSetMessage(ctx, kHost, "", nullptr, -1); },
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
      EXPECT_EQ(c.call(watcher.ctx), path.empty() ? 1 : 0);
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

TEST(PlayerCalls, SendOrReceiveFailureGivesOneWithTheCallsLineButLookupFailureGivesZero) {
  struct Case {
    const char* name;
    Call call;
    const char* line;
  } cases[] = {
      {"status", [](auto& ctx) { char r[64]; return ATGetStatus(ctx, kHost, r, sizeof r); },
       "[ATGetStatus] Unable to get status from 127.0.0.2"},
      {"message", [](auto& ctx) { return ATSetMessage(ctx, kHost, "a", "b", 5); },
       "[ATSetMessage] Unable to set message on 127.0.0.2"},
      {"command", [](auto& ctx) { return ATCommand(ctx, kHost, "stop"); },
       "[ATCommand] Unable to execute command on 127.0.0.2"},
      {"queue", [](auto& ctx) { return ATQueueFile(ctx, kHost, "list", "x.m3u"); },
       "[ATQueueFile] Unable to queue file on 127.0.0.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::FakeNetwork sendFails;
    sendFails.hosts[kHost].sendFails = true;
    TestWatcher failed(sendFails);
    failed.ctx.settings.ATPassword = "s3cret";
    EXPECT_EQ(c.call(failed.ctx), 1);
    EXPECT_EQ(failed.lines(), (std::vector<std::string>{
                                "[httpRequest] send() to 127.0.0.2 port 80 failed, error 10054 (fake error 10054).",
                                c.line}));

    testing_support::FakeNetwork silent;
    silent.hosts[kHost].receiveErrorAfterPieces = 0;
    silent.hosts[kHost].receiveErrorIsTimeout = true;
    TestWatcher timedOut(silent);
    EXPECT_EQ(c.call(timedOut.ctx), 1);
    EXPECT_EQ(timedOut.lines(), (std::vector<std::string>{"[httpRequest] recv() from 127.0.0.2 port 80 timed out: the "
                                                        "reply did not end within 5000 ms.",
                                                        c.line}));

    testing_support::FakeNetwork unresolvable;
    unresolvable.hosts[kHost].resolvable = false;
    TestWatcher notResolved(unresolvable);
    EXPECT_EQ(c.call(notResolved.ctx), 0);
    EXPECT_EQ(notResolved.lines(), std::vector<std::string>{
                                     "[resolveHostname] ERR: Unable to resolve '127.0.0.2', error 11001 (fake error 11001)"
       "; name the player's folder after its address or a host name this PC resolves"});
    for (const std::string& line : failed.lines()) EXPECT_EQ(line.find("s3cret"), std::string::npos);
  }
}

TEST(PlayerCalls, StatusReplyIsEmptyWhenNoConnectionIsMade) {
  testing_support::FakeNetwork network;
  network.hosts[kHost].refuseConnection = true;
  TestWatcher watcher(network);
  char reply[4096] = "old";
  EXPECT_EQ(ATGetStatus(watcher.ctx, kHost, reply, sizeof reply), 0);
  EXPECT_STREQ(reply, "");
  EXPECT_EQ(watcher.lines(), std::vector<std::string>{
                               "[httpRequest] ERR: Unable to connect to 127.0.0.2 port 80, error 10061 (fake error 10061)"
       "; check that the player is on and has that address"});
}

TEST(PlayerCalls, RepliesLargerThanTheDiscardAreaStillCountAsDone) {
  testing_support::FakeNetwork network;
  network.hosts[kHost].reply = std::string(700, 'r');
  network.hosts[kHost].pieceSizes = {300, 300};
  TestWatcher watcher(network);
  EXPECT_EQ(ATSetMessage(watcher.ctx, kHost, "a", "b", -1), 0);  // 512 bytes: 189 left out
  EXPECT_EQ(ATCommand(watcher.ctx, kHost, "play"), 0);            // 256 bytes: 445 left out
  const std::string warning =
      "[httpRequest] Warning - more data was received than could be stored in the output buffer";
  EXPECT_EQ(watcher.lines(), (std::vector<std::string>{warning + " (189 bytes from 127.0.0.2 did not fit)",
                                                     warning + " (445 bytes from 127.0.0.2 did not fit)"}));
}

TEST(PlayerCalls, ARefusedRequestIsLoggedOncePerCallWithItsStatusLine) {
  const std::string start = "[ATCommand] Warning: 127.0.0.2 answered ";
  struct Case {
    const char* reply;
    const char* password;
    std::string line;  // empty: nothing logged
  } cases[] = {
      {"HTTP/1.0 200 OK\r\n\r\nError 0 - Success", "pw", ""},
      {"HTTP/1.1 204 No Content\r\n\r\n", "pw", ""},
      {"HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic\r\n\r\n", "pw",
       start + "HTTP/1.0 401 Unauthorized: ATPassword does not match the player's password; correct it in "
               "/etc/sentrel/sentrel.cfg"},
      {"HTTP/1.0 401 Unauthorized\r\n\r\n", "",
       start + "HTTP/1.0 401 Unauthorized: the player wants a password, set ATPassword in /etc/sentrel/sentrel.cfg"},
      {"HTTP/1.0 404 Not Found\r\n\r\n", "", start + "HTTP/1.0 404 Not Found"},
      {"HTTP/1.0 503 Busy\x1b[2J\rforged line\n", "", start + "HTTP/1.0 503 Busy?[2J"},
      {"Error 0 - Success", "", ""},
      {"", "", ""},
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
    EXPECT_EQ(ATCommand(watcher.ctx, kHost, "stop"), 0);
    EXPECT_EQ(watcher.lines(), c.line.empty() ? std::vector<std::string>() : std::vector<std::string>{c.line});
  }
  EXPECT_EQ(nonSuccessStatusLine(("HTTP/1.0 500 " + std::string(200, 'x')).c_str()).size(), 80u);
}

TEST(PlayerCalls, TellWhetherTheExchangeRanOutOfTime) {
  testing_support::FakeNetwork network;
  network.hosts["late"].connectTimesOut = true;
  network.hosts["refused"].refuseConnection = true;
  TestWatcher watcher(network);
  bool timedOut = false;
  EXPECT_EQ(ATCommand(watcher.ctx, "late", "stop", &timedOut), 0);
  EXPECT_TRUE(timedOut);
  EXPECT_EQ(ATCommand(watcher.ctx, "refused", "stop", &timedOut), 0);
  EXPECT_FALSE(timedOut);
  timedOut = true;
  EXPECT_EQ(ATCommand(watcher.ctx, "late", std::string(201, 'c'), &timedOut), 1);
  EXPECT_FALSE(timedOut);
}

TEST(PlayerCalls, StatusOfARealPlayerOnPort80) {
  const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n[Status]\r\nSourceID=\\\\PC\\music\\a.mp3\r\n";
  testing_support::LoopbackServer server(kHost, 80, testing_support::ServerScript{{reply}});
  if (!server.bound()) GTEST_SKIP() << "cannot bind 127.0.0.2:80 (needs root or CAP_NET_BIND_SERVICE): "
                                    << server.bindError();
  TestWatcher watcher(server.clientNetwork());
  watcher.ctx.settings.ATPassword = "s3cret";
  char status[4096];
  EXPECT_EQ(ATGetStatus(watcher.ctx, kHost, status, sizeof status), 0);
  EXPECT_EQ(status, reply);
  EXPECT_EQ(server.request(),
            "GET /apigetstatus.asp HTTP/1.0\r\nAccept: */*\r\nAuthorization: Basic OnMzY3JldA==\r\n\r\n");
  EXPECT_TRUE(watcher.lines().empty());
}

}  // namespace
}  // namespace atlink
