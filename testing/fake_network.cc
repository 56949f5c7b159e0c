/*
 * Plays the client's side of a network from scripted hosts. A lookup hands out an address and
 * remembers its host; connect() turns the address back into that host, copies its behaviour and
 * opens an entry in requests, to which send() appends. receive() deals out the scripted reply
 * piece by piece, whatever was sent. Sockets hold a reference to the network, so it must outlive
 * them.
 */
#include "testing/fake_network.h"

#include <algorithm>
#include <cstring>

#include "platform/dotted_address.h"

namespace testing_support {
namespace {

platform::NetResult ok(std::size_t bytes) { return {platform::NetStatus::kOk, bytes, 0}; }
platform::NetResult failed(int error) { return {platform::NetStatus::kFailed, 0, error}; }
platform::NetResult timedOut() { return {platform::NetStatus::kTimedOut, 0, 10060}; }

// A client socket of the fake: behaves as its host says and writes what it sends
// into the network's record.
class FakeSocket : public platform::TcpSocket {
 public:
  explicit FakeSocket(FakeNetwork& network) : network_(network) {}

  platform::NetResult connect(std::uint32_t address, std::uint16_t port, std::uint32_t) override;
  platform::NetResult send(const char* data, std::size_t size, std::uint32_t) override;
  platform::NetResult receive(char* buffer, std::size_t size, std::uint32_t) override;
  void close() override { closed_ = true; }

 private:
  std::vector<std::string> pieces() const;

  FakeNetwork& network_;
  FakeHost host_;
  std::size_t exchange_ = 0;
  bool connected_ = false;
  bool closed_ = false;
  std::size_t piecesGiven_ = 0;
  std::size_t pieceOffset_ = 0;  // bytes of the current piece given so far
};

platform::NetResult FakeSocket::connect(std::uint32_t address, std::uint16_t port, std::uint32_t) {
  std::string host = network_.hostAt(address);
  // A copy: later changes to hosts or replyFor reach only connections made afterwards.
  host_ = network_.behaviourOf(host);
  // Attempts that time out or are refused return before the record is made, so requests lists only
  // opened connections.
  if (host_.connectTimesOut) return timedOut();
  if (host_.refuseConnection) return failed(host_.connectError);
  network_.requests.push_back(FakeExchange{host, port, std::string()});
  // An index stays valid when another connection makes the vector reallocate; clearing requests
  // while this socket is in use would break it.
  exchange_ = network_.requests.size() - 1;
  connected_ = true;
  return ok(0);
}

platform::NetResult FakeSocket::send(const char* data, std::size_t size, std::uint32_t) {
  if (!connected_ || closed_ || host_.sendFails) return failed(host_.sendError);
  if (host_.sendTimesOut) return timedOut();
  // With a limit of 4, a send of 10 bytes records and reports 4; the caller has to send the other
  // 6 itself.
  std::size_t taken = host_.sendPieceLimit == 0 ? size : std::min(size, host_.sendPieceLimit);
  network_.requests[exchange_].bytes.append(data, taken);
  return ok(taken);
}

// Reply "abcdefgh" with sizes 3 and 2 gives "abc", "de" and "fgh". Sizes past the end are ignored,
// and an empty reply has no pieces.
std::vector<std::string> FakeSocket::pieces() const {
  std::vector<std::string> result;
  std::size_t at = 0;
  for (std::size_t size : host_.pieceSizes) {
    if (at >= host_.reply.size()) break;
    result.push_back(host_.reply.substr(at, size));
    at += size;
  }
  if (at < host_.reply.size()) result.push_back(host_.reply.substr(at));
  return result;
}

platform::NetResult FakeSocket::receive(char* buffer, std::size_t size, std::uint32_t) {
  if (!connected_ || closed_) return failed(10038);
  // Counts finished pieces only: 0 fails the first receive, and a piece partly handed over is
  // still completed first.
  if (host_.receiveErrorAfterPieces >= 0 && piecesGiven_ >= static_cast<std::size_t>(host_.receiveErrorAfterPieces))
    return host_.receiveErrorIsTimeout ? timedOut() : failed(host_.receiveError);
  std::vector<std::string> all = pieces();
  if (piecesGiven_ >= all.size()) return {platform::NetStatus::kClosed, 0, 0};
  // A piece longer than the buffer arrives over several receives, as on a
  // real socket.
  const std::string& piece = all[piecesGiven_];
  // A piece of 10 bytes read into a buffer of 4 arrives as 4, 4 and 2; only the last of these
  // moves on to the next piece.
  std::size_t length = std::min(size, piece.size() - pieceOffset_);
  std::memcpy(buffer, piece.data() + pieceOffset_, length);
  pieceOffset_ += length;
  if (pieceOffset_ == piece.size()) {
    ++piecesGiven_;
    pieceOffset_ = 0;
  }
  return ok(length);
}

}  // namespace

std::string requestPath(const std::string& requestBytes) {
  if (requestBytes.compare(0, 4, "GET ") != 0) return std::string();
  std::size_t end = requestBytes.find(' ', 4);
  std::size_t lineEnd = requestBytes.find("\r\n");
  // "GET /a HTTP/1.0" has its second space at 6, giving "/a". A space found only after the line
  // end belongs to a later line, so the target counts as missing.
  if (end == std::string::npos || (lineEnd != std::string::npos && end > lineEnd)) return std::string();
  return requestBytes.substr(4, end - 4);
}

std::string FakeExchange::path() const { return requestPath(bytes); }

FakeHost FakeNetwork::behaviourOf(const std::string& host) const {
  auto known = hosts.find(host);
  FakeHost result = known != hosts.end() ? known->second : FakeHost();
  auto reply = replyFor.find(host);
  // replyFor replaces the reply alone; the other settings from hosts still hold.
  if (reply != replyFor.end()) result.reply = reply->second;
  return result;
}

platform::HostLookup FakeNetwork::lookupHostWithin(const std::string& host, std::uint32_t timeoutMs) {
  // lookupHost() records the name itself, so either way a lookup adds one entry to lookups.
  if (!behaviourOf(host).lookupHangs) return lookupHost(host);
  lookups.push_back(host);
  lookupLimits.push_back(timeoutMs);
  platform::HostLookup late;
  late.timedOut = true;
  return late;
}

platform::HostLookup FakeNetwork::lookupHost(const std::string& host) {
  lookups.push_back(host);
  FakeHost behaviour = behaviourOf(host);
  platform::HostLookup result;
  if (!behaviour.resolvable) {
    result.error = behaviour.lookupError;
    return result;
  }
  result.found = true;
  std::uint32_t address = 0;
  if (!behaviour.lookupGivesZero && !platform::parseDottedAddress(host, &address)) {
    // Names get made-up addresses 10.x.y.z that stay the same for the same name.
    auto known = std::find_if(hostOfAddress_.begin(), hostOfAddress_.end(),
                              [&](const auto& entry) { return entry.second == host; });
    std::uint32_t made = known != hostOfAddress_.end() ? known->first : 0;
    // The number is the count of known addresses plus one, dotted hosts included: after one name
    // and one dotted host, the next new name gets 10.0.0.3.
    if (made == 0) platform::parseDottedAddress("10.0.0." + std::to_string(hostOfAddress_.size() + 1), &made);
    address = made;
  }
  // Hosts that share an address, such as those resolving to 0, overwrite each other here, so
  // connect() reaches the one looked up last.
  hostOfAddress_[address] = host;
  result.addresses.push_back(address);
  return result;
}

std::string FakeNetwork::hostAt(std::uint32_t address) const {
  auto known = hostOfAddress_.find(address);
  return known != hostOfAddress_.end() ? known->second : platform::dottedAddress(address);
}

std::unique_ptr<platform::TcpSocket> FakeNetwork::createTcpSocket(int* error) {
  if (socketCreationFails) {
    *error = socketError;
    return nullptr;
  }
  return std::make_unique<FakeSocket>(*this);
}

std::unique_ptr<platform::TcpListener> FakeNetwork::listenTcp(std::uint32_t, std::uint16_t, int* error) {
  // Servers are tested on the real network; the fake only plays the client's side.
  *error = 10013;
  return nullptr;
}

}  // namespace testing_support
