#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/network.h"

namespace testing_support {

/// How one fake host behaves. A host that is neither in FakeNetwork::hosts nor in
/// replyFor behaves as a default FakeHost: it resolves, accepts, answers
/// "HTTP/1.0 200 OK" with nothing more and closes.
struct FakeHost {
  bool resolvable = true;
  int lookupError = 11001;  ///< error code of a failed lookup
  bool lookupGivesZero = false;  ///< resolves, but to the address 0.0.0.0
  bool lookupHangs = false;      ///< the name service never answers: a lookup within a limit times out
  bool refuseConnection = false;
  bool connectTimesOut = false;
  int connectError = 10061;  ///< error code of a refused connection
  bool sendFails = false;
  bool sendTimesOut = false;
  int sendError = 10054;
  /// Most bytes one send call takes; 0 takes everything (a short send otherwise).
  std::size_t sendPieceLimit = 0;
  /// The reply, used when replyFor has no entry for the host.
  std::string reply = "HTTP/1.0 200 OK\r\n\r\n";
  /// Sizes of the pieces the reply arrives in; the rest comes as one last piece.
  std::vector<std::size_t> pieceSizes;
  /// After this many pieces the next receive fails (-1: never).
  int receiveErrorAfterPieces = -1;
  bool receiveErrorIsTimeout = false;
  int receiveError = 10054;
};

/// One exchange: the connection the client opened and every byte it sent.
struct FakeExchange {
  std::string host;
  std::uint16_t port = 0;
  std::string bytes;
  /// The request target of the first line ("GET <path> HTTP/1.0"), empty if none.
  std::string path() const;
};

/// A socket library made of plain data. Tests set replyFor / hosts and read
/// requests. Addresses are made up per host (dotted hosts keep their own), so a
/// connection can be traced back to the host that was looked up. Not thread-safe.
class FakeNetwork : public platform::Network {
 public:
  int startup() override { return startupError; }
  void cleanup() override { ++cleanups; }
  platform::HostLookup lookupHost(const std::string& host) override;
  platform::HostLookup lookupHostWithin(const std::string& host, std::uint32_t timeoutMs) override;
  std::unique_ptr<platform::TcpSocket> createTcpSocket(int* error) override;
  std::unique_ptr<platform::TcpListener> listenTcp(std::uint32_t address, std::uint16_t port, int* error) override;
  std::string errorText(int error) override { return "fake error " + std::to_string(error); }

  /// The behaviour of host: hosts[host], with replyFor[host] as its reply if set.
  FakeHost behaviourOf(const std::string& host) const;
  /// The host that was last looked up to address, or its dotted text.
  std::string hostAt(std::uint32_t address) const;

  /// The reply of each host, whole; the simple way to script a player.
  std::map<std::string, std::string> replyFor;
  std::map<std::string, FakeHost> hosts;
  /// Every exchange in order of its connection, with the bytes sent on it.
  std::vector<FakeExchange> requests;
  /// Every host looked up, in order.
  std::vector<std::string> lookups;
  /// The time limit of each lookup of a host whose lookup hangs, in order.
  std::vector<std::uint32_t> lookupLimits;
  int startupError = 0;
  bool socketCreationFails = false;
  int socketError = 10024;
  int cleanups = 0;

 private:
  std::map<std::uint32_t, std::string> hostOfAddress_;
};

/// The request target of the first line of raw request bytes, empty if none.
std::string requestPath(const std::string& requestBytes);

}  // namespace testing_support
