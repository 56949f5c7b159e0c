#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace platform {

/// What a host lookup gave.
struct HostLookup {
  bool found = false;                   ///< false when the lookup itself failed
  int error = 0;                        ///< the socket library's error code when not found
  std::vector<std::uint32_t> addresses;  ///< IPv4 addresses in network byte order, first is best
  bool timedOut = false;                 ///< lookupHostWithin only: no answer within its time limit
};

/// How one socket operation ended.
enum class NetStatus {
  kOk,        ///< done; bytes tells how much
  kClosed,    ///< receive only: the other side closed the connection
  kTimedOut,  ///< the time limit ran out first
  kFailed,    ///< the socket library reported error
};

/// The outcome of connect, send, receive or accept.
struct NetResult {
  NetStatus status = NetStatus::kFailed;
  std::size_t bytes = 0;  ///< bytes sent or received when kOk
  int error = 0;          ///< the socket library's error code when kFailed
};

/// An IPv4 TCP stream socket. Not thread-safe: one thread uses it at a time.
/// Closed when the object goes.
class TcpSocket {
 public:
  virtual ~TcpSocket() = default;
  /// Connects to address (network byte order) and port. kTimedOut when the
  /// connection was not set up within timeoutMs; kFailed with the error code when
  /// it was refused or failed otherwise.
  virtual NetResult connect(std::uint32_t address, std::uint16_t port, std::uint32_t timeoutMs) = 0;
  /// Sends at most size bytes of data in one call, waiting at most timeoutMs for
  /// room; bytes says how many were taken (possibly fewer than size).
  virtual NetResult send(const char* data, std::size_t size, std::uint32_t timeoutMs) = 0;
  /// Receives at most size bytes into buffer, waiting at most timeoutMs for the
  /// first of them; kClosed when the other side has closed the connection.
  virtual NetResult receive(char* buffer, std::size_t size, std::uint32_t timeoutMs) = 0;
  /// Closes the socket; later calls fail. Safe to call more than once.
  virtual void close() = 0;
};

/// A listening IPv4 TCP socket. accept() is for one thread at a time.
class TcpListener {
 public:
  virtual ~TcpListener() = default;
  /// The port it listens on (the one the system chose when bound to port 0).
  virtual std::uint16_t port() const = 0;
  /// Waits at most timeoutMs for the next connection and stores it in connection.
  /// kTimedOut when none came.
  virtual NetResult accept(std::uint32_t timeoutMs, std::unique_ptr<TcpSocket>* connection) = 0;
};

/// The socket library: start-up, host lookup, client and listening sockets.
class Network {
 public:
  virtual ~Network() = default;
  /// Starts the socket library: 0 on success, else the library's error code.
  /// Call once before any other operation, and cleanup() once after the last.
  virtual int startup() = 0;
  virtual void cleanup() = 0;
  /// Looks up a host name or dotted IPv4 address. Blocks.
  virtual HostLookup lookupHost(const std::string& host) = 0;
  /// Looks up host as lookupHost does, but waits at most timeoutMs for the name
  /// service: timedOut (and not found) when it has not answered by then. A dotted
  /// address answers at once. The default blocks, for networks that never wait.
  virtual HostLookup lookupHostWithin(const std::string& host, std::uint32_t timeoutMs) {
    (void)timeoutMs;
    return lookupHost(host);
  }
  /// A new, unconnected TCP socket; null with *error set when none can be made.
  virtual std::unique_ptr<TcpSocket> createTcpSocket(int* error) = 0;
  /// A socket bound to address (network byte order) and port and listening, with
  /// address reuse so a restarted server can bind at once; null with *error set
  /// when the address cannot be bound.
  virtual std::unique_ptr<TcpListener> listenTcp(std::uint32_t address, std::uint16_t port, int* error) = 0;
  /// The socket library's own description of error code error.
  virtual std::string errorText(int error) = 0;
};

/// The machine's socket library; lives as long as the process.
Network& systemNetwork();

/// Dotted text of address (network byte order), such as "127.0.0.2".
inline std::string dottedAddress(std::uint32_t address) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
  return std::to_string(bytes[0]) + "." + std::to_string(bytes[1]) + "." + std::to_string(bytes[2]) + "." +
         std::to_string(bytes[3]);
}

}  // namespace platform
