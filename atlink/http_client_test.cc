#include "atlink/http_client.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "testing/fake_network.h"
#include "testing/loopback_server.h"
#include "testing/socket_library.h"
#include "testing/test_watcher.h"

namespace atlink {
namespace {

using testing_support::LoopbackServer;
using testing_support::ServerScript;
using testing_support::TestWatcher;

const char kPassword54[] = "Kitchen-AudioTron-password-0123456789-abcdefghijklmnop";
const char kWarning[] = "[httpRequest] Warning - more data was received than could be stored in the output buffer";

// Text of length bytes that shows where each byte came from.
std::string pattern(std::size_t length, char first) {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) text += static_cast<char>(first + i % 26);
  return text;
}

TEST(HttpRequest, SendsExactlyTheRequestTextWithAuthorizationOnlyWhenCredentialsAreGiven) {
  struct Case {
    const char* user;
    const char* password;
    const char* request;
  } cases[] = {
      {"", "", "GET /apigetstatus.asp HTTP/1.0\r\nAccept: */*\r\n\r\n"},
      {"", kPassword54,
       "GET /apigetstatus.asp HTTP/1.0\r\nAccept: */*\r\nAuthorization: Basic "
       "OktpdGNoZW4tQXVkaW9Ucm9uLXBhc3N3b3JkLTAxMjM0NTY3ODktYWJjZGVmZ2hpamtsbW5vcA==\r\n\r\n"},
      {"Aladdin", "open sesame",
       "GET /apigetstatus.asp HTTP/1.0\r\nAccept: */*\r\nAuthorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n"},
      {"user", "", "GET /apigetstatus.asp HTTP/1.0\r\nAccept: */*\r\nAuthorization: Basic dXNlcjo=\r\n\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    LoopbackServer server("127.0.0.1", 0, ServerScript{{"HTTP/1.0 200 OK\r\n\r\nok"}});
    ASSERT_TRUE(server.bound()) << server.bindError();
    TestWatcher watcher(server.clientNetwork());
    HttpReply reply;
    CallResult result = httpRequest(watcher.ctx, "127.0.0.1", server.port(), "/apigetstatus.asp", c.user,
                                    c.password, 255, reply);
    EXPECT_EQ(server.request(), c.request);
    EXPECT_TRUE(result);
    EXPECT_EQ(reply.received, 21);
    EXPECT_EQ(reply.text, "HTTP/1.0 200 OK\r\n\r\nok");
    EXPECT_TRUE(watcher.lines().empty());
  }
}

TEST(HttpRequest, StoresAtMostTheGivenCharactersAndWarnsOncePerReplyThatDoesNotFit) {
  const std::string nulPiece("abc\0def", 7);
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string stored;
    int leftOut;  // bytes the warning names; 0: no warning, the reply not cut
    int received;
  } cases[] = {
      {"255 bytes", {pattern(255, 'a')}, pattern(255, 'a'), 0, 255},
      {"256 bytes", {pattern(256, 'a')}, pattern(255, 'a'), 1, 256},
      {"1,000 bytes in 400/300/300", {pattern(400, 'a'), pattern(300, 'A'), pattern(300, 'a')}, pattern(255, 'a'), 745,
       1000},
      {"overflow in the second piece", {pattern(200, 'a'), pattern(100, 'A')}, pattern(200, 'a') + pattern(55, 'A'),
       45, 300},
      {"NUL inside a piece", {nulPiece, "ghi"}, "abcghi", 0, 10},
      {"one byte", {"x"}, "x", 0, 1},
      {"nothing", {}, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server("127.0.0.1", 0, ServerScript{c.pieces});
    ASSERT_TRUE(server.bound()) << server.bindError();
    TestWatcher watcher(server.clientNetwork());
    HttpReply reply;
    EXPECT_TRUE(httpRequest(watcher.ctx, "127.0.0.1", server.port(), "/", "", "", 255, reply));
    EXPECT_EQ(reply.received, c.received);
    EXPECT_EQ(reply.text, c.stored);
    EXPECT_EQ(reply.cut, c.leftOut > 0);
    std::vector<std::string> expected;
    if (c.leftOut > 0) {
      expected.push_back(std::string(kWarning) + " (" + std::to_string(c.leftOut) + " bytes from 127.0.0.1 did not fit)");
    }
    EXPECT_EQ(watcher.lines(), expected);
  }
}

TEST(HttpRequest, ReceiveErrorAfterTwoPiecesKeepsWhatWasStored) {
  ServerScript script{{"first;", "second;"}};
  script.resetAfterPieces = true;
  LoopbackServer server("127.0.0.1", 0, script);
  ASSERT_TRUE(server.bound()) << server.bindError();
  TestWatcher watcher(server.clientNetwork());
  HttpReply reply;
  CallResult result = httpRequest(watcher.ctx, "127.0.0.1", server.port(), "/", "", "", 255, reply);
  // Wine closes a socket gracefully before it resets it; the fake network's
  // receive error below covers that case there.
  if (result && watcher.lines().empty()) GTEST_SKIP() << "the connection was closed without a reset";
  EXPECT_EQ(result.outcome, CallOutcome::kFailed);
  EXPECT_TRUE(reply.connected);
  EXPECT_EQ(reply.text, "first;second;");
  ASSERT_EQ(watcher.lines().size(), 1u);
  // The system's code for the reset, then its words for it.
  const std::string start = "[httpRequest] recv() from 127.0.0.1 port " + std::to_string(server.port()) + " failed, error ";
  EXPECT_EQ(watcher.lines()[0].substr(0, start.size()), start);
  int code = std::atoi(watcher.lines()[0].c_str() + start.size());
  EXPECT_EQ(watcher.lines()[0], start + std::to_string(code) + " (" + platform::systemNetwork().errorText(code) + ").");
}

TEST(HttpRequest, OneTimeLimitBoundsTheWholeExchange) {
  // A player that never answers, and one that answers a byte at a time, each
  // byte well within the limit: both calls end when the limit is spent.
  ServerScript silent;
  silent.silent = true;
  ServerScript trickle;
  for (int i = 0; i < 40; ++i) trickle.pieces.push_back("x");
  trickle.pauseMs = 50;
  for (const ServerScript& script : {silent, trickle}) {
    SCOPED_TRACE(script.silent ? "silent" : "trickle");
    LoopbackServer server("127.0.0.1", 0, script);
    ASSERT_TRUE(server.bound()) << server.bindError();
    TestWatcher watcher(server.clientNetwork());
    core::WatcherContext ctx({platform::systemClock(), watcher.files, watcher.probe, server.clientNetwork(),
                              watcher.processes},
                             watcher.log);
    HttpReply reply;
    std::uint32_t start = platform::systemClock().ticks();
    CallResult result = httpRequest(ctx, "127.0.0.1", server.port(), "/", "", "", 255, reply, 300);
    std::uint32_t spent = platform::systemClock().ticks() - start;
    EXPECT_GE(spent, 300u);
    EXPECT_LT(spent, 1000u);
    EXPECT_EQ(result.outcome, CallOutcome::kNoAnswer);
    EXPECT_EQ(reply.text, script.silent ? "" : std::string(reply.text.size(), 'x'));
    EXPECT_EQ(watcher.lines(), std::vector<std::string>{"[httpRequest] recv() from 127.0.0.1 port " +
                                                      std::to_string(server.port()) +
                                                      " timed out: the reply did not end within 300 ms."});
  }
}

TEST(HttpRequest, AHostThatIsNotKnownOrRefusesTheConnectionIsUnreachable) {
  testing_support::SocketLibrary sockets;
  platform::Network& network = platform::systemNetwork();
  std::uint32_t loopback = network.lookupHost("127.0.0.1").addresses.at(0);
  std::uint16_t closedPort = 0;
  {
    int error = 0;
    auto gone = network.listenTcp(loopback, 0, &error);
    ASSERT_NE(gone, nullptr);
    closedPort = gone->port();
  }
  // The system's code and words for a refused connection.
  int error = 0;
  int refused = network.createTcpSocket(&error)->connect(loopback, closedPort, 2000).error;
  struct Case {
    const char* host;
    std::uint16_t port;
    std::string line;  // the whole line, or its beginning when it ends with "error "
  } cases[] = {
      {"no-such-host.invalid", 80, "[resolveHostname] ERR: Unable to resolve 'no-such-host.invalid', error "},
      {"0.0.0.0", 80,
       "[resolveHostname] ERR: Unable to resolve '0.0.0.0'"
       "; name the player's folder after its address or a host name this PC resolves"},
      {"127.0.0.1", closedPort,
       "[httpRequest] ERR: Unable to connect to 127.0.0.1 port " + std::to_string(closedPort) + ", error " +
           std::to_string(refused) + " (" + network.errorText(refused) +
           "); check that the player is on and has that address"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    TestWatcher watcher(platform::systemNetwork());
    HttpReply reply;
    CallResult result = httpRequest(watcher.ctx, c.host, c.port, "/", "", "", 63, reply);
    EXPECT_EQ(result.outcome, CallOutcome::kUnreachable);
    EXPECT_FALSE(reply.connected);
    EXPECT_EQ(reply.text, "");
    ASSERT_EQ(watcher.lines().size(), 1u);
    // The result's reason is the line without its tag.
    const std::string& line = watcher.lines()[0];
    EXPECT_EQ(line.substr(line.size() - result.reason.size()), result.reason);
    EXPECT_EQ(watcher.lines()[0].substr(0, c.line.size()), c.line);
    if (c.line.back() == ' ') {
      // The number, the system's words for it in brackets, then what to do.
      EXPECT_NE(watcher.lines()[0].find(" ("), std::string::npos);
      EXPECT_NE(watcher.lines()[0].find("); name the player's folder after its address"), std::string::npos);
    }
    EXPECT_EQ(watcher.lines()[0].find("Winsock"), std::string::npos);
  }
}

TEST(HttpRequest, ARequestThatDoesNotFitIsSentNowhere) {
  testing_support::FakeNetwork network;
  TestWatcher watcher(network);
  // "GET " + path + " HTTP/1.0\r\nAccept: */*\r\n\r\n" has 4,095 characters for
  // a path of 4,065.
  const std::string fits(4065, 'a');
  HttpReply reply;
  EXPECT_TRUE(httpRequest(watcher.ctx, "127.0.0.2", 80, fits, "", "", 63, reply));
  ASSERT_EQ(network.requests.size(), 1u);
  EXPECT_EQ(network.requests[0].bytes.size(), 4095u);

  EXPECT_EQ(httpRequest(watcher.ctx, "127.0.0.2", 80, fits + "a", "", "secret", 63, reply).outcome,
            CallOutcome::kFailed);
  EXPECT_EQ(network.requests.size(), 1u);
  EXPECT_EQ(network.lookups.size(), 1u);
  ASSERT_EQ(watcher.lines().size(), 1u);
  EXPECT_EQ(watcher.lines()[0], "[httpRequest] ERR: Request of 4131 characters is longer than 4095, not sent");
}

TEST(HttpRequest, ShortSendsAreCompletedByFurtherSends) {
  testing_support::FakeNetwork network;
  network.hosts["127.0.0.2"].sendPieceLimit = 7;
  network.replyFor["127.0.0.2"] = "reply";
  TestWatcher watcher(network);
  HttpReply reply;
  EXPECT_TRUE(httpRequest(watcher.ctx, "127.0.0.2", 80, "/apicmd.asp?cmd=play", "", "pw", 63, reply));
  EXPECT_EQ(reply.received, 5);
  ASSERT_EQ(network.requests.size(), 1u);
  EXPECT_EQ(network.requests[0].bytes,
            "GET /apicmd.asp?cmd=play HTTP/1.0\r\nAccept: */*\r\nAuthorization: Basic OnB3\r\n\r\n");
  EXPECT_EQ(network.requests[0].port, 80);
  EXPECT_EQ(reply.text, "reply");
}

TEST(HttpRequest, EachTimeLimitAndSocketFailureHasItsOutcomeAndLine) {
  struct Case {
    const char* name;
    testing_support::FakeHost host;
    bool socketFails;
    CallOutcome outcome;
    bool connected;
    const char* line;
  };
  auto host = [](auto change) {
    testing_support::FakeHost h;
    h.reply = "partial";
    change(h);
    return h;
  };
  Case cases[] = {
      {"connect time-out", host([](auto& h) { h.connectTimesOut = true; }), false, CallOutcome::kNoAnswer, false,
       "[httpRequest] ERR: Unable to connect to player port 80, no connection within 5000 ms"
       "; check that the player is on and has that address"},
      {"refused", host([](auto& h) { h.refuseConnection = true; }), false, CallOutcome::kUnreachable, false,
       "[httpRequest] ERR: Unable to connect to player port 80, error 10061 (fake error 10061)"
       "; check that the player is on and has that address"},
      {"no socket", host([](auto&) {}), true, CallOutcome::kFailed, false,
       "[httpRequest] ERR: Unable to allocate socket, error 10024 (fake error 10024)"},
      {"send failure", host([](auto& h) { h.sendFails = true; }), false, CallOutcome::kFailed, true,
       "[httpRequest] send() to player port 80 failed, error 10054 (fake error 10054)."},
      {"send time-out", host([](auto& h) { h.sendTimesOut = true; }), false, CallOutcome::kNoAnswer, true,
       "[httpRequest] send() to player port 80 timed out: the request was not taken within 5000 ms."},
      {"receive time-out", host([](auto& h) { h.receiveErrorAfterPieces = 0; h.receiveErrorIsTimeout = true; }),
       false, CallOutcome::kNoAnswer, true,
       "[httpRequest] recv() from player port 80 timed out: the reply did not end within 5000 ms."},
      {"unresolvable", host([](auto& h) { h.resolvable = false; }), false, CallOutcome::kUnreachable, false,
       "[resolveHostname] ERR: Unable to resolve 'player', error 11001 (fake error 11001)"
       "; name the player's folder after its address or a host name this PC resolves"},
      {"name service silent", host([](auto& h) { h.lookupHangs = true; }), false, CallOutcome::kNoAnswer, false,
       "[resolveHostname] ERR: Unable to resolve 'player', the name service did not answer within 5000 ms"
       "; name the player's folder after its address or a host name this PC resolves"},
      {"address 0", host([](auto& h) { h.lookupGivesZero = true; }), false, CallOutcome::kUnreachable, false,
       "[resolveHostname] ERR: Unable to resolve 'player'"
       "; name the player's folder after its address or a host name this PC resolves"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::FakeNetwork network;
    network.hosts["player"] = c.host;
    network.socketCreationFails = c.socketFails;
    TestWatcher watcher(network);
    HttpReply reply;
    CallResult result = httpRequest(watcher.ctx, "player", 80, "/", "", "", 63, reply);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(reply.connected, c.connected);
    EXPECT_EQ(reply.text, "");
    EXPECT_EQ(watcher.lines(), std::vector<std::string>{c.line});
  }
}

TEST(HttpRequest, FakeReceiveErrorAfterTwoPiecesKeepsThem) {
  testing_support::FakeNetwork network;
  network.hosts["player"].reply = "abcdefghi";
  network.hosts["player"].pieceSizes = {3, 3};
  network.hosts["player"].receiveErrorAfterPieces = 2;
  TestWatcher watcher(network);
  HttpReply reply;
  EXPECT_EQ(httpRequest(watcher.ctx, "player", 80, "/", "", "", 63, reply).outcome, CallOutcome::kFailed);
  EXPECT_EQ(reply.text, "abcdef");
  EXPECT_EQ(watcher.lines(),
            std::vector<std::string>{"[httpRequest] recv() from player port 80 failed, error 10054 (fake error 10054)."});
  ASSERT_EQ(network.requests.size(), 1u);
  EXPECT_EQ(network.requests[0].host, "player");
}

// A host comes from a folder name, which anyone who may write the share chooses:
// in the log it can neither end a line nor forge another.
TEST(HttpRequest, AHostNameReachesTheLogPrintable) {
  testing_support::FakeNetwork network;
  const std::string forged = "kitchen\n[resolveHostname] forged\r\x1b[2J";
  network.hosts[forged].refuseConnection = true;
  TestWatcher watcher(network);
  HttpReply reply;
  EXPECT_EQ(httpRequest(watcher.ctx, forged, 80, "/", "", "", 63, reply).outcome, CallOutcome::kUnreachable);
  network.hosts[forged].resolvable = false;
  EXPECT_EQ(httpRequest(watcher.ctx, forged, 80, "/", "", "", 63, reply).outcome, CallOutcome::kUnreachable);
  ASSERT_EQ(watcher.lines().size(), 2u);
  EXPECT_NE(watcher.lines()[0].find("to kitchen?[resolveHostname] forged??[2J port 80"), std::string::npos);
  EXPECT_NE(watcher.lines()[1].find("resolve 'kitchen?[resolveHostname] forged??[2J'"), std::string::npos);
}

TEST(ResolveHostname, WithoutAStartedSocketLibraryTheLookupFails) {
  testing_support::FakeNetwork notStarted;
  notStarted.hosts["127.0.0.2"].resolvable = false;
  notStarted.hosts["127.0.0.2"].lookupError = 10093;
  TestWatcher watcher(notStarted);
  std::uint32_t address = 1;
  EXPECT_EQ(resolveHostname(watcher.ctx, "127.0.0.2", kPlayerCallLimitMs, &address).outcome,
            CallOutcome::kUnreachable);
  EXPECT_EQ(address, 0u);
  EXPECT_EQ(watcher.lines(), std::vector<std::string>{
                                 "[resolveHostname] ERR: Unable to resolve '127.0.0.2', error 10093 (fake error 10093)"
       "; name the player's folder after its address or a host name this PC resolves"});
}

TEST(Base64Encode, EncodesWithTheStandardAlphabetAndPadding) {
  struct Case {
    std::string bytes;
    const char* text;
  } cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xff\xfe\xfd", "//79"},
      {std::string("\0\x3e", 2), "AD4="},
      {":" + std::string(kPassword54),
       "OktpdGNoZW4tQXVkaW9Ucm9uLXBhc3N3b3JkLTAxMjM0NTY3ODktYWJjZGVmZ2hpamtsbW5vcA=="},
  };
  for (const Case& c : cases) EXPECT_EQ(base64Encode(c.bytes.data(), c.bytes.size()), c.text) << c.bytes;
}

}  // namespace
}  // namespace atlink
