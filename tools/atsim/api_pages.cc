/*
 * Answers the player's HTTP pages with plain text. handle() records the raw request, checks the
 * password, lets page() choose the Player call by path, and logs one line with the outcome.
 * Recording comes before the check, so refused requests are kept too.
 */
#include "tools/atsim/api_pages.h"

#include "core/ascii.h"
#include "tools/atsim/player.h"
#include "tools/atsim/query.h"

namespace atsim {
namespace {

HttpResponse text(const std::string& body, int status = 200, const char* reason = "OK") {
  HttpResponse response;
  response.status = status;
  response.reason = reason;
  response.body = body;
  return response;
}

// A missing parameter and an empty one look the same to the caller.
std::string valueOf(const std::map<std::string, std::string>& query, const char* name) {
  auto found = query.find(name);
  return found == query.end() ? std::string() : found->second;
}

}  // namespace

bool ApiPages::authorized(const HttpRequest& request) const {
  if (password_.empty()) return true;
  // The name is in lower case because parseRequest() stores header names that way.
  auto header = request.headers.find("authorization");
  if (header == request.headers.end()) return false;
  const std::string& value = header->second;
  std::string credentials;
  // The length test must come first: substr(6) throws on a shorter value.
  if (value.size() < 6 || !core::equalsIgnoringAsciiCase(value.substr(0, 6), "Basic ") ||
      !base64Decode(value.substr(6), &credentials))
    return false;
  // The first colon ends the user name, so the password may contain colons: "any:a:b" carries
  // "a:b".
  std::size_t colon = credentials.find(':');
  // Any user name: the player knows one password only.
  return colon != std::string::npos && credentials.substr(colon + 1) == password_;
}

HttpResponse ApiPages::page(const HttpRequest& request) {
  std::map<std::string, std::string> query = parseQuery(request.query);
  // Page names match in any case, so "/apiCmd.asp" works.
  std::string path = core::asciiLowered(request.path);
  if (path == "/apigetstatus.asp") return text(player_.status());
  if (path == "/apimsg.asp")
    return text(player_.setMessage(valueOf(query, "line1"), valueOf(query, "line2"), valueOf(query, "timeout")) +
                "\r\n");
  if (path == "/apicmd.asp") return text(player_.command(valueOf(query, "cmd")) + "\r\n");
  if (path == "/apiqfile.asp") return text(player_.queueFile(valueOf(query, "type"), valueOf(query, "file")) + "\r\n");
  return text("Error 404 - Not found\r\n", 404, "Not Found");
}

HttpResponse ApiPages::handle(const HttpRequest& request) {
  player_.recordRequest(request.raw);
  HttpResponse response;
  if (!authorized(request)) {
    response = text("Error 401 - Unauthorized\r\n", 401, "Unauthorized");
    response.headers.emplace_back("WWW-Authenticate", "Basic realm=\"AudioTron\"");
  } else {
    response = page(request);
  }
  // Only the first line of the body is logged, or all of it when it has no line break. A refused
  // request gives "GET /apicmd.asp -> 401 Error 401 - Unauthorized".
  std::string first = response.body.substr(0, response.body.find("\r\n"));
  log_(request.method + " " + request.path + (request.query.empty() ? "" : "?" + request.query) + " -> " +
       std::to_string(response.status) + " " + first);
  return response;
}

}  // namespace atsim
