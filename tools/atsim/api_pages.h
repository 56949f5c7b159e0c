#pragma once

#include <functional>
#include <string>

#include "tools/atsim/http_server.h"

namespace atsim {

class Player;

/// The player's four pages: /apigetstatus.asp, /apimsg.asp, /apicmd.asp and
/// /apiqfile.asp. Every request is recorded; with a password set, a request
/// without Basic credentials carrying that password gets 401 and changes nothing.
class ApiPages {
 public:
  using Log = std::function<void(const std::string&)>;
  ApiPages(Player& player, std::string password, Log log)
      : player_(player), password_(std::move(password)), log_(std::move(log)) {}

  HttpResponse handle(const HttpRequest& request);

 private:
  bool authorized(const HttpRequest& request) const;
  HttpResponse page(const HttpRequest& request);

  Player& player_;
  std::string password_;
  Log log_;
};

}  // namespace atsim
