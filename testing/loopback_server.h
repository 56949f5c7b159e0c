#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/network.h"
#include "testing/socket_library.h"

namespace testing_support {

/// What the loopback server does with its one connection.
struct ServerScript {
  /// Sent one after the other, each once the client has received the one before.
  std::vector<std::string> pieces;
  /// Sends nothing and keeps the connection open until the client has given up
  /// waiting for a reply.
  bool silent = false;
  /// Pause before each piece, in milliseconds: a player that answers slowly.
  std::uint32_t pauseMs = 0;
  /// Leaves the last byte of the request unread and closes after the pieces, so
  /// the client's next receive meets a reset connection.
  bool resetAfterPieces = false;
};

/// A real server on a loopback address that takes one connection, records the
/// raw request and answers as its script says. Hand clientNetwork() to the client
/// under test: it is the real network, counting the client's receives so that
/// each piece arrives on its own.
class LoopbackServer {
 public:
  LoopbackServer(const std::string& address, std::uint16_t port, ServerScript script);
  ~LoopbackServer();

  bool bound() const { return listener_ != nullptr; }
  std::string bindError() const;
  std::uint16_t port() const { return listener_->port(); }
  platform::Network& clientNetwork() { return *clientNetwork_; }
  /// The raw bytes of the request; waits for the server's end.
  std::string request();

 private:
  friend class CountingSocket;
  void serve();
  std::string readRequest(platform::TcpSocket& connection);
  bool awaitReceives(std::size_t count);
  void clientReceived(bool gotBytes);

  SocketLibrary sockets_;  // first in, last out: every socket of the server lies within
  ServerScript script_;
  int bindError_ = 0;
  std::unique_ptr<platform::TcpListener> listener_;
  std::unique_ptr<platform::Network> clientNetwork_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t clientReceives_ = 0;
  std::size_t clientReceiveCalls_ = 0;
  bool ending_ = false;
  std::string request_;
  std::thread thread_;
};

}  // namespace testing_support
