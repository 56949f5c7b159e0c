#pragma once

#include <functional>
#include <string>

#include "tools/atsim/http_server.h"

namespace atsim {

class Player;
class ShareMap;

/// The simulator's own controls, for tests, scripts and demos: on an HTTP page
/// (/control/<command>?path=...) and as lines of standard input ("<command> [path]").
/// Commands: play <UNC path>, display, queue, state, requests (every request of
/// the player's pages, byte for byte), clear-requests, shares, help; on standard
/// input also quit.
class Control {
 public:
  Control(Player& player, const ShareMap& shares, std::function<void()> quit)
      : player_(player), shares_(shares), quit_(std::move(quit)) {}

  HttpResponse handle(const HttpRequest& request);
  /// Runs one line of standard input; returns what to print.
  std::string runLine(const std::string& line);

 private:
  /// The command's output; false in *known when there is no such command.
  std::string run(const std::string& command, const std::string& argument, bool* known);

  Player& player_;
  const ShareMap& shares_;
  std::function<void()> quit_;
};

}  // namespace atsim
