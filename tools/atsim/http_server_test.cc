/*
 * Tests the HTTP server together with the player's pages over a real loopback connection. Requests
 * go from the watcher's client through the server's thread to the pages, which check the password
 * and act on the player. The tests then look at both ends: the reply as the client got it, and the
 * player's state, its recorded requests and the log lines. One test goes round the client with a
 * plain socket to send what is no HTTP request.
 */
#include "tools/atsim/http_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "atlink/at_commands.h"
#include "atlink/http_client.h"
#include "core/context.h"
#include "core/event_log.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/network.h"
#include "testing/fake_access_probe.h"
#include "testing/fake_clock.h"
#include "testing/fake_file_system.h"
#include "testing/fake_process_runner.h"
#include "testing/temp_dir.h"
#include "tools/atsim/api_pages.h"
#include "tools/atsim/player.h"
#include "tools/atsim/shares.h"

namespace atsim {
namespace {

// The player's pages on a real loopback server, asked by the watcher's own client.
class PlayerPagesTest : public ::testing::Test {
 protected:
  // The server side reads real files through the system's file system, while the client's context
  // has fakes for all but the network, which must be real to reach the server.
  PlayerPagesTest()
      : shares_(platform::systemFileSystem()),
        player_(shares_, platform::systemFileSystem(), platform::systemClock()),
        pages_(player_, "pw", [this](const std::string& line) { logged_.push_back(line); }),
        server_(platform::systemNetwork(), [this](const HttpRequest& r) { return pages_.handle(r); }),
        log_(clock_, files_),
        ctx_({clock_, files_, probe_, platform::systemNetwork(), processes_}, log_) {
    folders_.write("music/Rock/Song.mp3", "song");
    shares_.add("\\\\PC\\music", folders_.file("music"));
    std::string error;
    // Port 0 lets the system choose a free port, so that tests running side by side do not
    // collide; get() asks server_.port() for it.
    bound_ = server_.listen(platform::systemNetwork().lookupHost("127.0.0.1").addresses.at(0), 0, &error);
    // ASSERT_TRUE cannot be used in a constructor, as it returns from the function. The result is
    // kept in bound_ instead, and each test asserts it first.
    EXPECT_TRUE(bound_) << error;
    if (bound_) server_.start();
  }

  // The raw reply to path, asked with password (empty: without authorization).
  std::string get(const std::string& path, const std::string& password) {
    atlink::HttpReply reply;
    // True means that a reply came, not that the page agreed: a 401 passes here too, and the tests
    // judge the text.
    EXPECT_TRUE(atlink::httpRequest(ctx_, "127.0.0.1", server_.port(), path, "", password, 4095, reply));
    EXPECT_GT(reply.received, 0);
    return reply.text;
  }

  // The order of the members matters, as they are built downwards and destroyed upwards: folders_
  // outlives the shares that point into it, server_ goes before the pages_ its handler calls, and
  // log_ and ctx_ come after the fakes they are given.
  testing_support::TempDir folders_;
  ShareMap shares_;
  Player player_;
  std::vector<std::string> logged_;
  ApiPages pages_;
  HttpServer server_;
  bool bound_ = false;
  testing_support::FakeClock clock_;
  testing_support::FakeFileSystem files_;
  testing_support::FakeAccessProbe probe_;
  testing_support::FakeProcessRunner processes_;
  core::EventLog log_;
  core::WatcherContext ctx_;
};

TEST_F(PlayerPagesTest, WithoutTheRightPasswordEveryRequestGets401AndChangesNothing) {
  ASSERT_TRUE(bound_);
  // Started directly on the player, without a request, so that there is a playing state which a
  // wrongly accepted stop would change.
  EXPECT_EQ(player_.play("\\\\PC\\music\\Rock\\Song.mp3"), "Error 0 - Success");
  for (const char* password : {"", "wrong"}) {
    std::string reply = get("/apicmd.asp?cmd=stop", password);
    // 25 is the length of the expected status line's text, so only the start of the reply is
    // compared.
    EXPECT_EQ(reply.compare(0, 25, "HTTP/1.0 401 Unauthorized"), 0) << reply;
    EXPECT_NE(reply.find("WWW-Authenticate: Basic"), std::string::npos);
  }
  EXPECT_NE(player_.status().find("State=Playing"), std::string::npos);

  std::string reply = get("/apicmd.asp?cmd=stop", "pw");
  // The whole reply is fixed here. The length 19 is the 17 characters of "Error 0 - Success" and
  // the CR LF that the page adds.
  EXPECT_EQ(reply, "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 19\r\n\r\nError 0 - Success\r\n");
  EXPECT_NE(player_.status().find("State=Stopped"), std::string::npos);
}

TEST_F(PlayerPagesTest, ThePagesAnswerAndTheRequestsAreKeptByteForByte) {
  ASSERT_TRUE(bound_);
  player_.play("\\\\PC\\music\\Rock\\Song.mp3");
  std::string status = get("/apigetstatus.asp", "pw");
  // The empty line before [Status] shows that the body starts with it, right after the reply's
  // head.
  EXPECT_NE(status.find("\r\n\r\n[Status]\r\n"), std::string::npos);
  EXPECT_NE(status.find("\r\nSourceID=\\\\PC\\music\\Rock\\Song.mp3\r\n"), std::string::npos);

  // The first line holds characters with a meaning in a query, so it must be encoded; the bare +
  // of line2 must arrive as a blank.
  std::string message = "/apimsg.asp?line1=" + atlink::urlEncode("50% & more") + "&line2=+&timeout=5";
  EXPECT_NE(get(message, "pw").find("Error 0 - Success"), std::string::npos);
  // The 36 characters are 17 for the first line, 8 for the second, 10 for the time-out, each with
  // its line end, and the first letter of what follows.
  EXPECT_EQ(player_.display().substr(0, 36), "Line1=50% & more\nLine2= \nTimeout=5\nS");

  std::string queue = "/apiqfile.asp?type=file&file=" + atlink::urlEncode("\\\\PC\\music\\Rock\\Song.mp3");
  EXPECT_NE(get(queue, "pw").find("Error 0 - Success"), std::string::npos);
  EXPECT_NE(get("/nothing.asp", "pw").find("HTTP/1.0 404"), std::string::npos);

  const std::string auth = "Authorization: Basic OnB3\r\n";
  // Rebuilds the request head just as the client sends it, with the headers in the same order; a
  // change to the client's headers must be made here too.
  auto request = [&](const std::string& path) { return "GET " + path + " HTTP/1.0\r\nAccept: */*\r\n" + auth + "\r\n"; };
  // The unknown page is recorded as well, while the direct call of play() above leaves no trace,
  // as it is no request.
  EXPECT_EQ(player_.requests(),
            request("/apigetstatus.asp") + request(message) + request(queue) + request("/nothing.asp"));
  ASSERT_EQ(logged_.size(), 4u);
  // A log line holds the method, the target, the status and the first line of the body.
  EXPECT_EQ(logged_[0], "GET /apigetstatus.asp -> 200 [Status]");
}

TEST_F(PlayerPagesTest, ARequestWithoutARequestLineGets400) {
  ASSERT_TRUE(bound_);
  int error = 0;
  auto socket = platform::systemNetwork().createTcpSocket(&error);
  ASSERT_NE(socket, nullptr);
  ASSERT_EQ(socket->connect(platform::systemNetwork().lookupHost("127.0.0.1").addresses.at(0), server_.port(), 2000)
                .status,
            platform::NetStatus::kOk);
  // The empty line at the end completes the head, so the server answers without waiting for more.
  const std::string junk = "hello\r\n\r\n";
  socket->send(junk.data(), junk.size(), 2000);
  char buffer[256];
  platform::NetResult got = socket->receive(buffer, sizeof buffer, 2000);
  ASSERT_EQ(got.status, platform::NetStatus::kOk);
  // The buffer has no closing null, so the text is made from the number of bytes received.
  EXPECT_EQ(std::string(buffer, got.bytes).compare(0, 12, "HTTP/1.0 400"), 0);
  // The server refuses such a request by itself, so it never reaches the pages that record
  // requests.
  EXPECT_EQ(player_.requests(), "");
}

}  // namespace
}  // namespace atsim
