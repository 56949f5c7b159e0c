/*
 * Plays one scripted exchange over real loopback sockets, in step with the client under test. The
 * constructor binds and starts a thread that accepts a connection, reads the request and sends the
 * pieces. The client's sockets, made through a wrapping network, report each receive back, and the
 * sending thread waits on those counts between pieces. The counts and the ending flag are shared
 * under one mutex and condition variable.
 */
#include "testing/loopback_server.h"

#include <chrono>

namespace testing_support {

// The client's sockets: real ones that tell the server of every receive.
class CountingSocket : public platform::TcpSocket {
 public:
  CountingSocket(std::unique_ptr<platform::TcpSocket> real, LoopbackServer& server)
      : real_(std::move(real)), server_(server) {}
  platform::NetResult connect(std::uint32_t address, std::uint16_t port, std::uint32_t timeoutMs) override {
    return real_->connect(address, port, timeoutMs);
  }
  platform::NetResult send(const char* data, std::size_t size, std::uint32_t timeoutMs) override {
    return real_->send(data, size, timeoutMs);
  }
  // Reports after the real call has returned, so the bytes of a counted receive are already in the
  // client's buffer.
  platform::NetResult receive(char* buffer, std::size_t size, std::uint32_t timeoutMs) override {
    platform::NetResult result = real_->receive(buffer, size, timeoutMs);
    server_.clientReceived(result.status == platform::NetStatus::kOk);
    return result;
  }
  void close() override { real_->close(); }

 private:
  std::unique_ptr<platform::TcpSocket> real_;
  LoopbackServer& server_;
};

namespace {

platform::Network& real() { return platform::systemNetwork(); }

class CountingNetwork : public platform::Network {
 public:
  explicit CountingNetwork(LoopbackServer& server) : server_(server) {}
  int startup() override { return real().startup(); }
  void cleanup() override { real().cleanup(); }
  platform::HostLookup lookupHost(const std::string& host) override { return real().lookupHost(host); }
  std::unique_ptr<platform::TcpSocket> createTcpSocket(int* error) override {
    auto socket = real().createTcpSocket(error);
    if (socket == nullptr) return nullptr;
    return std::make_unique<CountingSocket>(std::move(socket), server_);
  }
  std::unique_ptr<platform::TcpListener> listenTcp(std::uint32_t address, std::uint16_t port,
                                                   int* error) override {
    return real().listenTcp(address, port, error);
  }
  std::string errorText(int error) override { return real().errorText(error); }

 private:
  LoopbackServer& server_;
};

}  // namespace

LoopbackServer::LoopbackServer(const std::string& address, std::uint16_t port, ServerScript script)
    : script_(std::move(script)), clientNetwork_(std::make_unique<CountingNetwork>(*this)) {
  platform::HostLookup where = real().lookupHost(address);
  if (!where.found || where.addresses.empty()) {
    bindError_ = where.error;
    return;
  }
  listener_ = real().listenTcp(where.addresses.front(), port, &bindError_);
  // Started last, since serve() uses listener_ at once. When nothing was bound, thread_ stays
  // unjoinable, which is why the joins below test for it.
  if (listener_ != nullptr) thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
  {
    // Cuts short the waits of serve() on changed_. The lock must be released before the join,
    // because serve() needs it to come out of its wait.
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

std::string LoopbackServer::bindError() const { return real().errorText(bindError_); }

std::string LoopbackServer::request() {
  // The server's thread writes request_ without the lock, so it is read only after the join. A
  // second call finds nothing to join and returns the same text.
  if (thread_.joinable()) thread_.join();
  return request_;
}

void LoopbackServer::clientReceived(bool gotBytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (gotBytes) ++clientReceives_;
  // Grows on a receive without bytes too, which is how a silent server learns that the client gave
  // up.
  ++clientReceiveCalls_;
  changed_.notify_all();
}

// count is the total since the start: 2 after the second piece. Ending also satisfies the wait, so
// true does not prove a receive; false means that 5 seconds passed.
bool LoopbackServer::awaitReceives(std::size_t count) {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return clientReceives_ >= count || ending_; });
}

// Reads byte by byte up to the end of the header block, or up to its last byte
// when the script wants the connection reset.
std::string LoopbackServer::readRequest(platform::TcpSocket& connection) {
  // Stopping at the last CR leaves one line feed unread, and closing a TCP socket with unread data
  // makes the system send a reset instead of an orderly end.
  const std::string end = script_.resetAfterPieces ? "\r\n\r" : "\r\n\r\n";
  std::string got;
  char byte = 0;
  // The size test comes first, as got.size() - end.size() would wrap around while got is the
  // shorter.
  while (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0) {
    if (connection.receive(&byte, 1, 5000).status != platform::NetStatus::kOk) break;
    got += byte;
  }
  return got;
}

void LoopbackServer::serve() {
  std::unique_ptr<platform::TcpSocket> connection;
  if (listener_->accept(5000, &connection).status != platform::NetStatus::kOk) return;
  request_ = readRequest(*connection);
  if (script_.silent) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, std::chrono::seconds(20), [&] { return ending_ || clientReceiveCalls_ > 0; });
    return;
  }
  for (std::size_t i = 0; i < script_.pieces.size(); ++i) {
    const std::string& piece = script_.pieces[i];
    if (script_.pauseMs > 0) {
      std::unique_lock<std::mutex> lock(mutex_);
      // This wait is the pause itself: only ending_ shortens it, while a wake-up from
      // clientReceived() lets it go on.
      if (changed_.wait_for(lock, std::chrono::milliseconds(script_.pauseMs), [&] { return ending_; })) return;
    }
    if (connection->send(piece.data(), piece.size(), 5000).bytes != piece.size()) return;
    if (!awaitReceives(i + 1)) return;
  }
  connection->close();
}

}  // namespace testing_support
