/*
 * Carries TCP connections and host lookups over Windows sockets. A caller runs startup() first and
 * cleanup() last; in between, the network object hands out listeners and client sockets, and an
 * accepted connection is the same kind of socket as a created one. Sockets are made non-blocking
 * before they are wrapped; the operations then wait in awaitReady() and report a NetResult with a
 * status, a byte count and an error code. Each wrapper owns its handle and closes it when
 * destroyed.
 */
#include <winsock2.h>  // WSAStartup(), socket(), connect(), select(), send(), recv(), gethostbyname()

#include <algorithm>
#include <cstring>

#include "platform/bounded_lookup.h"
#include "platform/network.h"
#include "platform/system_error.h"

namespace platform {
namespace {

NetResult failed(int error) { return NetResult{NetStatus::kFailed, 0, error}; }
NetResult timedOut() { return NetResult{NetStatus::kTimedOut, 0, WSAETIMEDOUT}; }
NetResult done(std::size_t bytes) { return NetResult{NetStatus::kOk, bytes, 0}; }

enum class Readiness { kRead, kWrite, kConnect };

// Waits until the socket is ready: kOk, kTimedOut or kFailed (select's error). A
// connection that fails shows in the exception set, not the write set.
NetResult awaitReady(SOCKET socket, Readiness readiness, std::uint32_t timeoutMs) {
  fd_set wanted;
  fd_set failures;
  FD_ZERO(&wanted);
  FD_ZERO(&failures);
  FD_SET(socket, &wanted);
  FD_SET(socket, &failures);
  // select() takes seconds and microseconds: 2500 ms becomes 2 s and 500000 microseconds.
  timeval limit{static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
  int ready = readiness == Readiness::kRead
                  ? select(0, &wanted, nullptr, nullptr, &limit)
                  : select(0, nullptr, &wanted, readiness == Readiness::kConnect ? &failures : nullptr, &limit);
  if (ready == SOCKET_ERROR) return failed(WSAGetLastError());
  if (ready == 0) return timedOut();
  // Ready does not mean successful: a socket found in the exception set ends here too, so
  // connect() still has to ask for the socket's error.
  return done(0);
}

// How a finished non-blocking connect went: 0 when it worked, otherwise its error code, or
// getsockopt()'s own error when the question itself fails.
int socketError(SOCKET socket) {
  int error = 0;
  int length = sizeof error;
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &length) != 0) {
    return WSAGetLastError();
  }
  return error;
}

bool makeNonBlocking(SOCKET socket) {
  u_long on = 1;
  return ioctlsocket(socket, FIONBIO, &on) == 0;
}

// address is already in network byte order, as resolve() gives it, and is stored unchanged; port
// is in host order and is swapped here.
sockaddr_in socketAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  where.sin_addr.s_addr = address;
  return where;
}

// Every socket is non-blocking; each operation waits with select() for its own
// time limit, so nothing blocks longer than its caller allows.
class Win32TcpSocket : public TcpSocket {
 public:
  // Takes over a socket that is already non-blocking, or a wait with select() would not keep the
  // later calls from blocking.
  explicit Win32TcpSocket(SOCKET socket) : socket_(socket) {}
  ~Win32TcpSocket() override { close(); }
  Win32TcpSocket(const Win32TcpSocket&) = delete;
  Win32TcpSocket& operator=(const Win32TcpSocket&) = delete;

  NetResult connect(std::uint32_t address, std::uint16_t port, std::uint32_t timeoutMs) override {
    if (socket_ == INVALID_SOCKET) return failed(WSAENOTSOCK);
    sockaddr_in where = socketAddress(address, port);
    if (::connect(socket_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0) return done(0);
    int error = WSAGetLastError();
    // WSAEWOULDBLOCK is the normal answer here: the attempt goes on in the background, and
    // select() tells when it has ended.
    if (error != WSAEWOULDBLOCK) return failed(error);
    NetResult ready = awaitReady(socket_, Readiness::kConnect, timeoutMs);
    if (ready.status != NetStatus::kOk) return ready;
    error = socketError(socket_);
    return error == 0 ? done(0) : failed(error);
  }

  NetResult send(const char* data, std::size_t size, std::uint32_t timeoutMs) override {
    if (socket_ == INVALID_SOCKET) return failed(WSAENOTSOCK);
    // Windows sockets take the length as an int, hence the cap of 2^30 bytes. Fewer bytes than
    // asked may go out, so the caller has to look at the returned count and send the rest itself.
    int most = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
    for (;;) {
      NetResult ready = awaitReady(socket_, Readiness::kWrite, timeoutMs);
      if (ready.status != NetStatus::kOk) return ready;
      int sent = ::send(socket_, data, most, 0);
      if (sent != SOCKET_ERROR) return done(static_cast<std::size_t>(sent));
      int error = WSAGetLastError();
      // The readiness had passed by the time of the call, so wait again.
      if (error != WSAEWOULDBLOCK) return failed(error);
    }
  }

  NetResult receive(char* buffer, std::size_t size, std::uint32_t timeoutMs) override {
    if (socket_ == INVALID_SOCKET) return failed(WSAENOTSOCK);
    int most = static_cast<int>(std::min<std::size_t>(size, 1 << 30));
    for (;;) {
      NetResult ready = awaitReady(socket_, Readiness::kRead, timeoutMs);
      if (ready.status != NetStatus::kOk) return ready;
      int got = ::recv(socket_, buffer, most, 0);
      if (got > 0) return done(static_cast<std::size_t>(got));
      // No bytes means that the other side closed the connection in order, which is told apart
      // from an error.
      if (got == 0) return NetResult{NetStatus::kClosed, 0, 0};
      int error = WSAGetLastError();
      if (error != WSAEWOULDBLOCK) return failed(error);
    }
  }

  void close() override {
    if (socket_ != INVALID_SOCKET) closesocket(socket_);
    // The mark makes a second close, such as the destructor's, do nothing, and makes later calls
    // fail with WSAENOTSOCK instead of reaching a handle the system may have given out again.
    socket_ = INVALID_SOCKET;
  }

 private:
  SOCKET socket_;
};

class Win32TcpListener : public TcpListener {
 public:
  Win32TcpListener(SOCKET socket, std::uint16_t port) : socket_(socket), port_(port) {}
  ~Win32TcpListener() override { closesocket(socket_); }
  Win32TcpListener(const Win32TcpListener&) = delete;
  Win32TcpListener& operator=(const Win32TcpListener&) = delete;

  std::uint16_t port() const override { return port_; }

  NetResult accept(std::uint32_t timeoutMs, std::unique_ptr<TcpSocket>* connection) override {
    NetResult ready = awaitReady(socket_, Readiness::kRead, timeoutMs);
    if (ready.status != NetStatus::kOk) return ready;
    SOCKET accepted = ::accept(socket_, nullptr, nullptr);
    if (accepted == INVALID_SOCKET) {
      int error = WSAGetLastError();
      // A waiting connection can vanish between select() and accept(); with nobody left to accept,
      // that is reported as a timeout.
      return error == WSAEWOULDBLOCK ? timedOut() : failed(error);
    }
    if (!makeNonBlocking(accepted)) {
      // Read before closesocket(), which may replace the thread's last error.
      int error = WSAGetLastError();
      closesocket(accepted);
      return failed(error);
    }
    *connection = std::make_unique<Win32TcpSocket>(accepted);
    return done(0);
  }

 private:
  SOCKET socket_;
  std::uint16_t port_;
};

// The system's lookup of host; blocks for as long as the name service takes.
// gethostbyname's answer belongs to the calling thread, so it is copied at once.
HostLookup resolve(const std::string& host) {
  HostLookup result;
  const hostent* found = gethostbyname(host.c_str());
  if (found == nullptr) {
    result.error = WSAGetLastError();
    return result;
  }
  result.found = true;
  // An answer that is not IPv4 still counts as found, but with an empty address list.
  if (found->h_addrtype != AF_INET || found->h_length != 4) return result;
  for (char** each = found->h_addr_list; *each != nullptr; ++each) {
    std::uint32_t address = 0;
    std::memcpy(&address, *each, sizeof address);
    result.addresses.push_back(address);
  }
  return result;
}

// Windows sockets 1.1: the version the watcher asks for, and all it uses.
class Win32Network : public Network {
 public:
  // Returns WSAStartup()'s own code, 0 on success. The other socket calls fail until this has
  // succeeded.
  int startup() override {
    WSADATA data{};
    return WSAStartup(MAKEWORD(1, 1), &data);
  }
  void cleanup() override { WSACleanup(); }

  HostLookup lookupHost(const std::string& host) override { return resolve(host); }

  HostLookup lookupHostWithin(const std::string& host, std::uint32_t timeoutMs) override {
    return platform::lookupHostWithin(host, timeoutMs, resolve);
  }

  std::unique_ptr<TcpSocket> createTcpSocket(int* error) override {
    SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET || !makeNonBlocking(socket)) {
      *error = WSAGetLastError();
      if (socket != INVALID_SOCKET) closesocket(socket);
      return nullptr;
    }
    return std::make_unique<Win32TcpSocket>(socket);
  }

  // No SO_REUSEADDR: on Windows it would let a second program take the port over;
  // a closed listener's port can be bound again at once without it.
  std::unique_ptr<TcpListener> listenTcp(std::uint32_t address, std::uint16_t port, int* error) override {
    SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (socket == INVALID_SOCKET) {
      *error = WSAGetLastError();
      return nullptr;
    }
    sockaddr_in where = socketAddress(address, port);
    int length = sizeof where;
    // The order matters: bind() must precede listen(), and getsockname() comes last because it
    // overwrites where with the address actually bound. For port 0 the system picks a free port,
    // and this is how port() learns which.
    if (!makeNonBlocking(socket) || bind(socket, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 ||
        listen(socket, 16) != 0 || getsockname(socket, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
      *error = WSAGetLastError();
      closesocket(socket);
      return nullptr;
    }
    return std::make_unique<Win32TcpListener>(socket, ntohs(where.sin_port));
  }

  std::string errorText(int error) override { return systemErrorText(error); }
};

}  // namespace

Network& systemNetwork() {
  // Built on first use; startup() is still left to the caller.
  static Win32Network network;
  return network;
}

}  // namespace platform
