#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
class Network;
class TcpListener;
class TcpSocket;
}  // namespace platform

namespace atsim {

/// One request as received.
struct HttpRequest {
  std::string raw;     ///< every byte of the request head, as received
  std::string method;  ///< "GET"
  std::string path;    ///< the target up to "?"
  std::string query;   ///< the target after "?", undecoded
  std::map<std::string, std::string> headers;  ///< names in lower case, values trimmed
};

/// The reply to send; the server adds the status line, Content-Type: text/plain
/// and Content-Length.
struct HttpResponse {
  int status = 200;
  std::string reason = "OK";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

/// Parses the head of a request (up to its empty line); false when it has no
/// request line of the form "METHOD target HTTP/x.y".
bool parseRequest(const std::string& raw, HttpRequest* request);

/// A small HTTP/1.0 server: one thread takes the connections one after the
/// other, reads each request head, answers with the handler's reply and closes.
class HttpServer {
 public:
  using Handler = std::function<HttpResponse(const HttpRequest&)>;

  HttpServer(platform::Network& network, Handler handler);
  ~HttpServer();

  /// Binds address:port (network byte order address); false with *error set.
  bool listen(std::uint32_t address, std::uint16_t port, std::string* error);
  /// The bound port.
  std::uint16_t port() const;
  /// Serves on a thread of its own until stop().
  void start();
  void stop();

 private:
  void serve();
  void answer(platform::TcpSocket& connection);

  platform::Network& network_;
  Handler handler_;
  std::unique_ptr<platform::TcpListener> listener_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace atsim
