/*
 * Tests the machine's socket library over real loopback connections, with listener and client
 * living in the same thread. That works because the system completes a connection to a listening
 * socket before accept() is called, so connect can come first. Helpers build the listener and the
 * client, and the fixture brackets each test with library start-up and cleanup. Time limits keep a
 * broken operation from hanging the run.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/network.h"

namespace platform {
namespace {

// Valid only after startup(). at(0) throws when the lookup gave no address, so a failure cannot
// pass as address 0.
std::uint32_t loopback() { return systemNetwork().lookupHost("127.0.0.1").addresses.at(0); }

std::unique_ptr<TcpListener> listenOnLoopback() {
  int error = 0;
  // Port 0 lets the system pick a free port, so tests do not collide with other programs; callers
  // read it back through port().
  auto listener = systemNetwork().listenTcp(loopback(), 0, &error);
  // A fatal assertion cannot be used in a function that returns a value, so callers check for null
  // themselves.
  EXPECT_NE(listener, nullptr) << systemNetwork().errorText(error);
  return listener;
}

std::unique_ptr<TcpSocket> connectTo(std::uint16_t port, NetResult* result) {
  int error = 0;
  auto socket = systemNetwork().createTcpSocket(&error);
  EXPECT_NE(socket, nullptr) << systemNetwork().errorText(error);
  *result = socket->connect(loopback(), port, 2000);
  return socket;
}

// Each test starts the socket library and stops it again (the library counts
// its start-ups), as every program using it must.
class SystemNetwork : public ::testing::Test {
 protected:
  // A fatal failure here makes the framework skip the test body.
  void SetUp() override { ASSERT_EQ(systemNetwork().startup(), 0); }
  void TearDown() override { systemNetwork().cleanup(); }
};

TEST_F(SystemNetwork, LooksUpDottedAddressesAndNames) {
  Network& network = systemNetwork();
  HostLookup dotted = network.lookupHost("127.0.0.2");
  ASSERT_TRUE(dotted.found);
  EXPECT_EQ(dottedAddress(dotted.addresses.at(0)), "127.0.0.2");
  HostLookup name = network.lookupHost("localhost");
  ASSERT_TRUE(name.found);
  EXPECT_EQ(dottedAddress(name.addresses.at(0)).substr(0, 4), "127.");
  // The .invalid top-level domain is reserved and never resolves.
  HostLookup missing = network.lookupHost("no-such-host.invalid");
  EXPECT_FALSE(missing.found);
  EXPECT_NE(missing.error, 0);
  EXPECT_FALSE(network.errorText(missing.error).empty());
}

TEST_F(SystemNetwork, LooksUpWithinATimeLimitAsWithout) {
  Network& network = systemNetwork();
  HostLookup dotted = network.lookupHostWithin("127.0.0.2", 0);  // needs no name service
  ASSERT_TRUE(dotted.found);
  EXPECT_EQ(dottedAddress(dotted.addresses.at(0)), "127.0.0.2");
  HostLookup name = network.lookupHostWithin("localhost", 10000);
  ASSERT_TRUE(name.found);
  EXPECT_FALSE(name.timedOut);
  EXPECT_EQ(dottedAddress(name.addresses.at(0)).substr(0, 4), "127.");
  HostLookup missing = network.lookupHostWithin("no-such-host.invalid", 10000);
  EXPECT_FALSE(missing.found);
  // Where no name server can be reached, the system may take longer than the limit.
  EXPECT_TRUE(missing.timedOut || missing.error != 0);
}

TEST_F(SystemNetwork, CarriesBytesBothWaysAndReportsTheClose) {
  auto listener = listenOnLoopback();
  ASSERT_NE(listener, nullptr);
  NetResult connected;
  auto client = connectTo(listener->port(), &connected);
  ASSERT_EQ(connected.status, NetStatus::kOk);
  std::unique_ptr<TcpSocket> server;
  ASSERT_EQ(listener->accept(2000, &server).status, NetStatus::kOk);

  // The explicit length carries the embedded zero byte: 14 characters of request line, 4 of line
  // ends, the zero and 4 of tail make 23. Without it the string would stop at the zero.
  const std::string request("GET / HTTP/1.0\r\n\r\n\0tail", 23);
  NetResult sent = client->send(request.data(), request.size(), 2000);
  ASSERT_EQ(sent.status, NetStatus::kOk);
  EXPECT_EQ(sent.bytes, request.size());
  std::string got;
  char buffer[64];
  // TCP keeps no message boundaries, so the request may arrive in several pieces.
  while (got.size() < request.size()) {
    NetResult piece = server->receive(buffer, sizeof buffer, 2000);
    ASSERT_EQ(piece.status, NetStatus::kOk);
    got.append(buffer, piece.bytes);
  }
  EXPECT_EQ(got, request);

  ASSERT_EQ(server->send("ok", 2, 2000).status, NetStatus::kOk);
  // Closing after the send must not lose data: the client first receives the two bytes and only
  // then sees the close.
  server->close();
  NetResult reply = client->receive(buffer, sizeof buffer, 2000);
  ASSERT_EQ(reply.status, NetStatus::kOk);
  EXPECT_EQ(std::string(buffer, reply.bytes), "ok");
  EXPECT_EQ(client->receive(buffer, sizeof buffer, 2000).status, NetStatus::kClosed);
}

TEST_F(SystemNetwork, TimeLimitsRunOutWhenNothingHappens) {
  auto listener = listenOnLoopback();
  ASSERT_NE(listener, nullptr);
  std::unique_ptr<TcpSocket> none;
  EXPECT_EQ(listener->accept(20, &none).status, NetStatus::kTimedOut);
  NetResult connected;
  auto client = connectTo(listener->port(), &connected);
  ASSERT_EQ(connected.status, NetStatus::kOk);
  char buffer[16];
  // The connection is up but nobody sends, so this must report a timeout and not a close.
  NetResult silent = client->receive(buffer, sizeof buffer, 50);
  EXPECT_EQ(silent.status, NetStatus::kTimedOut);
}

TEST_F(SystemNetwork, ConnectionToAClosedPortIsRefused) {
  std::uint16_t port = 0;
  {
    // The inner scope destroys the listener, leaving a port number that was just free and now has
    // nobody listening.
    auto listener = listenOnLoopback();
    ASSERT_NE(listener, nullptr);
    port = listener->port();
  }
  NetResult connected;
  auto client = connectTo(port, &connected);
  EXPECT_EQ(connected.status, NetStatus::kFailed);
  EXPECT_NE(connected.error, 0);
  EXPECT_FALSE(systemNetwork().errorText(connected.error).empty());
}

TEST_F(SystemNetwork, BindingAnAddressInUseFails) {
  auto first = listenOnLoopback();
  ASSERT_NE(first, nullptr);
  int error = 0;
  // Address reuse must not let two live listeners share one port.
  auto second = systemNetwork().listenTcp(loopback(), first->port(), &error);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(error, 0);
}

TEST_F(SystemNetwork, SendAfterCloseFails) {
  int error = 0;
  auto socket = systemNetwork().createTcpSocket(&error);
  ASSERT_NE(socket, nullptr);
  socket->close();
  // Closing twice must be harmless.
  socket->close();
  EXPECT_EQ(socket->send("x", 1, 100).status, NetStatus::kFailed);
}

}  // namespace
}  // namespace platform
