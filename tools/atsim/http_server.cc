/*
 * Accepts TCP connections on one background thread and answers a single HTTP request on each.
 * listen() must succeed before start(), because serve() uses the listener it creates. For each
 * connection the thread reads the head, parses it, calls the handler, sends the reply and closes.
 * The handler therefore runs on the server's thread, and state it shares with other threads needs
 * its own locking.
 */
#include "tools/atsim/http_server.h"

#include "core/ascii.h"
#include "platform/network.h"

namespace atsim {
namespace {

// How long one accept waits before the thread looks at its stop flag again.
constexpr std::uint32_t kAcceptSliceMs = 100;
// Time limit of each receive and send of a connection.
constexpr std::uint32_t kConnectionLimitMs = 5000;
// Longest request head taken; the player's requests are far shorter.
constexpr std::size_t kMostHeadBytes = 65536;

std::string trimmed(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  std::size_t end = text.find_last_not_of(" \t\r");
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

std::string readHead(platform::TcpSocket& connection) {
  std::string head;
  char buffer[4096];
  // Reading ends at the empty line, at the size limit or when a receive does not succeed, for
  // example by time-out; what has arrived is returned and parseRequest() judges it. The limit is
  // tested before each receive, so the head can exceed it by up to one buffer less a byte.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < kMostHeadBytes) {
    platform::NetResult got = connection.receive(buffer, sizeof buffer, kConnectionLimitMs);
    if (got.status != platform::NetStatus::kOk) break;
    head.append(buffer, got.bytes);
  }
  return head;
}

void sendAll(platform::TcpSocket& connection, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    platform::NetResult result = connection.send(data.data() + sent, data.size() - sent, kConnectionLimitMs);
    // A send may take only part of the data, so the loop goes on from sent. Zero bytes counts as
    // failure, as it would otherwise loop forever.
    if (result.status != platform::NetStatus::kOk || result.bytes == 0) return;
    sent += result.bytes;
  }
}

std::string formatResponse(const HttpResponse& response) {
  std::string text = "HTTP/1.0 " + std::to_string(response.status) + " " + response.reason + "\r\n";
  // The length counts the bytes of the body, not its characters.
  text += "Content-Type: text/plain\r\nContent-Length: " + std::to_string(response.body.size()) + "\r\n";
  for (const auto& header : response.headers) text += header.first + ": " + header.second + "\r\n";
  return text + "\r\n" + response.body;
}

}  // namespace

// On false only raw is sure to be filled in.
bool parseRequest(const std::string& raw, HttpRequest* request) {
  request->raw = raw;
  std::size_t lineEnd = raw.find("\r\n");
  std::string line = raw.substr(0, lineEnd);
  std::size_t first = line.find(' ');
  // The target lies between the first and the last blank, so it may contain blanks itself: "GET /a
  // b HTTP/1.0" has them at 3 and 8 and gives "/a b".
  std::size_t last = line.rfind(' ');
  if (first == std::string::npos || last == first || line.compare(last + 1, 5, "HTTP/") != 0) return false;
  request->method = line.substr(0, first);
  std::string target = line.substr(first + 1, last - first - 1);
  std::size_t question = target.find('?');
  request->path = target.substr(0, question);
  request->query = question == std::string::npos ? std::string() : target.substr(question + 1);
  std::size_t at = lineEnd == std::string::npos ? raw.size() : lineEnd + 2;
  while (at < raw.size()) {
    std::size_t end = raw.find("\r\n", at);
    if (end == std::string::npos) end = raw.size();
    std::string header = raw.substr(at, end - at);
    std::size_t colon = header.find(':');
    // Lines without a colon are skipped, among them the empty line that ends the head. emplace()
    // keeps the first value of a repeated header.
    if (colon != std::string::npos)
      request->headers.emplace(core::asciiLowered(trimmed(header.substr(0, colon))), trimmed(header.substr(colon + 1)));
    at = end + 2;
  }
  return true;
}

HttpServer::HttpServer(platform::Network& network, Handler handler) : network_(network), handler_(std::move(handler)) {}

// Destroying a std::thread that is still joinable ends the program, so the thread is joined here.
HttpServer::~HttpServer() { stop(); }

bool HttpServer::listen(std::uint32_t address, std::uint16_t port, std::string* error) {
  int code = 0;
  listener_ = network_.listenTcp(address, port, &code);
  if (listener_ == nullptr) *error = network_.errorText(code);
  return listener_ != nullptr;
}

std::uint16_t HttpServer::port() const { return listener_ ? listener_->port() : 0; }

// The thread holds this, so the object must stay in place until stop() has returned.
void HttpServer::start() { thread_ = std::thread([this] { serve(); }); }

// Waits for the connection being answered, or for the current accept slice of up to 100 ms. The
// joinable() test allows a second call, as when the destructor follows an explicit stop().
// stopping_ is not reset, so a later start() would serve nothing.
void HttpServer::stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void HttpServer::serve() {
  while (!stopping_) {
    std::unique_ptr<platform::TcpSocket> connection;
    if (listener_->accept(kAcceptSliceMs, &connection).status == platform::NetStatus::kOk) answer(*connection);
  }
}

void HttpServer::answer(platform::TcpSocket& connection) {
  std::string head = readHead(connection);
  HttpRequest request;
  HttpResponse response;
  // A malformed head is answered here, without the handler seeing it.
  if (!parseRequest(head, &request)) {
    response.status = 400;
    response.reason = "Bad Request";
    response.body = "Error 400 - Bad request\r\n";
  } else {
    response = handler_(request);
  }
  sendAll(connection, formatResponse(response));
  connection.close();
}

}  // namespace atsim
