/*
 * Implements the platform's network interface with IPv4 TCP sockets and getaddrinfo().
 * PosixNetwork makes sockets and listeners, each of which owns its descriptor and closes it when
 * destroyed. send, receive and accept first wait in awaitReady and then make the system call,
 * while connect starts the attempt first and waits afterwards. Outcomes travel as NetResult
 * values. Addresses stay in network byte order throughout, so one from a lookup can go straight to
 * connect; ports are in host order outside and converted here.
 */
#include <arpa/inet.h>   // htons()
#include <errno.h>       // errno
#include <netdb.h>       // getaddrinfo(), gai_strerror()
#include <netinet/in.h>  // sockaddr_in
#include <poll.h>        // poll()
#include <sys/socket.h>  // socket(), connect(), send(), recv(), accept()
#include <unistd.h>      // close()


#include "platform/bounded_lookup.h"
#include "platform/network.h"
#include "platform/system_error.h"

namespace platform {
namespace {

NetResult failed(int error) { return NetResult{NetStatus::kFailed, 0, error}; }
NetResult timedOut() { return NetResult{NetStatus::kTimedOut, 0, ETIMEDOUT}; }
NetResult done(std::size_t bytes) { return NetResult{NetStatus::kOk, bytes, 0}; }

// Waits until fd is ready for events: kOk, kTimedOut or kFailed (poll's error).
NetResult awaitReady(int fd, short events, std::uint32_t timeoutMs) {
  pollfd entry{fd, events, 0};
  for (;;) {
    int ready = poll(&entry, 1, static_cast<int>(timeoutMs));
    // Also true for POLLERR or POLLHUP alone: the error then shows in the system call that
    // follows, or in SO_ERROR for connect.
    if (ready > 0) return done(0);
    if (ready == 0) return timedOut();
    if (errno != EINTR) return failed(errno);
  }
}

// The address is copied as it is and must already be in network byte order; only the port is
// converted, so 80 (0x0050) is stored as the bytes 00 50.
sockaddr_in socketAddress(std::uint32_t address, std::uint16_t port) {
  sockaddr_in where{};
  where.sin_family = AF_INET;
  where.sin_port = htons(port);
  where.sin_addr.s_addr = address;
  return where;
}

// Every socket is non-blocking; each operation waits with poll() for its own time
// limit, so nothing blocks longer than its caller allows.
class PosixTcpSocket : public TcpSocket {
 public:
  explicit PosixTcpSocket(int fd) : fd_(fd) {}
  ~PosixTcpSocket() override { close(); }

  NetResult connect(std::uint32_t address, std::uint16_t port, std::uint32_t timeoutMs) override {
    if (fd_ < 0) return failed(EBADF);
    sockaddr_in where = socketAddress(address, port);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&where), sizeof where) == 0) return done(0);
    // A non-blocking connect normally gives EINPROGRESS here. After EINTR too the attempt goes on
    // in the background, so both are waited for rather than retried.
    if (errno != EINPROGRESS && errno != EINTR) return failed(errno);
    NetResult ready = awaitReady(fd_, POLLOUT, timeoutMs);
    if (ready.status != NetStatus::kOk) return ready;
    int error = 0;
    socklen_t length = sizeof error;
    // A socket also becomes writable when the attempt has failed, so readiness alone proves
    // nothing: SO_ERROR holds the outcome, such as ECONNREFUSED, or 0 when connected.
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return failed(errno);
    return error == 0 ? done(0) : failed(error);
  }

  NetResult send(const char* data, std::size_t size, std::uint32_t timeoutMs) override {
    if (fd_ < 0) return failed(EBADF);
    for (;;) {
      NetResult ready = awaitReady(fd_, POLLOUT, timeoutMs);
      if (ready.status != NetStatus::kOk) return ready;
      // MSG_NOSIGNAL: a peer that has gone is an error value, not a SIGPIPE.
      ssize_t sent = ::send(fd_, data, size, MSG_NOSIGNAL);
      // The system may take only part, say 3000 of 5000 bytes; the count goes back and sending the
      // rest is left to the caller.
      if (sent >= 0) return done(static_cast<std::size_t>(sent));
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return failed(errno);
    }
  }

  NetResult receive(char* buffer, std::size_t size, std::uint32_t timeoutMs) override {
    if (fd_ < 0) return failed(EBADF);
    for (;;) {
      NetResult ready = awaitReady(fd_, POLLIN, timeoutMs);
      if (ready.status != NetStatus::kOk) return ready;
      ssize_t got = ::recv(fd_, buffer, size, 0);
      if (got > 0) return done(static_cast<std::size_t>(got));
      if (got == 0) return NetResult{NetStatus::kClosed, 0, 0};
      if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return failed(errno);
    }
  }

  void close() override {
    if (fd_ >= 0) ::close(fd_);
    // Marks the socket closed, so that a second close, or the destructor's, does not hit a
    // descriptor number reused since, and later operations answer EBADF.
    fd_ = -1;
  }

 private:
  int fd_;
};

class PosixTcpListener : public TcpListener {
 public:
  PosixTcpListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
  ~PosixTcpListener() override { ::close(fd_); }

  std::uint16_t port() const override { return port_; }

  NetResult accept(std::uint32_t timeoutMs, std::unique_ptr<TcpSocket>* connection) override {
    NetResult ready = awaitReady(fd_, POLLIN, timeoutMs);
    if (ready.status != NetStatus::kOk) return ready;
    int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    // The waiting connection can vanish between poll() and accept4(); that is reported as a
    // time-out, possibly before timeoutMs has passed.
    if (fd < 0) return errno == EAGAIN || errno == EINTR ? timedOut() : failed(errno);
    *connection = std::make_unique<PosixTcpSocket>(fd);
    return done(0);
  }

 private:
  int fd_;
  std::uint16_t port_;
};

// The system's lookup of host; blocks for as long as the name service takes.
HostLookup resolve(const std::string& host) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  HostLookup result;
  int code = getaddrinfo(host.c_str(), nullptr, &hints, &found);
  if (code != 0) {
    // getaddrinfo's own codes are negative; a system error is reported in errno.
    result.error = code == EAI_SYSTEM ? errno : code;
    return result;
  }
  result.found = true;
  // The hints admit only IPv4 results, which the cast to sockaddr_in relies on.
  for (addrinfo* each = found; each != nullptr; each = each->ai_next)
    result.addresses.push_back(reinterpret_cast<sockaddr_in*>(each->ai_addr)->sin_addr.s_addr);
  freeaddrinfo(found);
  return result;
}

class PosixNetwork : public Network {
 public:
  int startup() override { return 0; }
  void cleanup() override {}

  HostLookup lookupHost(const std::string& host) override { return resolve(host); }

  HostLookup lookupHostWithin(const std::string& host, std::uint32_t timeoutMs) override {
    return platform::lookupHostWithin(host, timeoutMs, resolve);
  }

  std::unique_ptr<TcpSocket> createTcpSocket(int* error) override {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    return std::make_unique<PosixTcpSocket>(fd);
  }

  std::unique_ptr<TcpListener> listenTcp(std::uint32_t address, std::uint16_t port, int* error) override {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
      *error = errno;
      return nullptr;
    }
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in where = socketAddress(address, port);
    socklen_t length = sizeof where;
    // The first step to fail leaves its errno, which is saved before close() can change it.
    // getsockname() replaces the requested port by the bound one: asked for port 0, the listener
    // reports the free port the system chose.
    if (bind(fd, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&where), &length) != 0) {
      *error = errno;
      ::close(fd);
      return nullptr;
    }
    return std::make_unique<PosixTcpListener>(fd, ntohs(where.sin_port));
  }

  std::string errorText(int error) override {
    // Negative codes come from getaddrinfo() by way of resolve; the rest are errno values.
    if (error < 0) return gai_strerror(error);
    return systemErrorText(error);
  }
};

}  // namespace

Network& systemNetwork() {
  static PosixNetwork network;
  return network;
}

}  // namespace platform
