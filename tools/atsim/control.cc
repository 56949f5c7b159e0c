/*
 * Turns a command word and an optional argument into text about the player or its shares. The HTTP
 * page and the lines of standard input are two ways into the same dispatcher, and differ in how
 * they split the input and treat an unknown command. Ending the simulator is left to a callback
 * that only standard input reaches.
 */
#include "tools/atsim/control.h"

#include "tools/atsim/player.h"
#include "tools/atsim/query.h"
#include "tools/atsim/shares.h"

namespace atsim {
namespace {

const char kHelp[] =
    "play <UNC path>   play a song or a playlist (.m3u) at once\n"
    "display           the last message, its time-out and whether it is shown\n"
    "queue             the play queue, the current entry marked *\n"
    "state             the status block\n"
    "requests          every request received, byte for byte\n"
    "clear-requests    forget the requests received so far\n"
    "shares            the shares and their folders\n";

}  // namespace

// Sets *known to true first, so only falling through every comparison makes it false. A new
// command needs its branch above that point and a line in kHelp.
std::string Control::run(const std::string& command, const std::string& argument, bool* known) {
  *known = true;
  // Typed here in UTF-8, played as the PC names it.
  if (command == "play") return player_.play(shares_.pcText(argument)) + "\n";
  if (command == "display") return player_.display();
  if (command == "queue") return player_.queue();
  if (command == "state") return player_.status();
  if (command == "requests") return player_.requests();
  if (command == "clear-requests") {
    player_.clearRequests();
    return "Error 0 - Success\n";
  }
  if (command == "shares") return shares_.describe();
  if (command == "help") return kHelp;
  *known = false;
  return "Unknown control command: " + command + "\n";
}

HttpResponse Control::handle(const HttpRequest& request) {
  HttpResponse response;
  const std::string prefix = "/control/";
  bool known = false;
  if (request.path.compare(0, prefix.size(), prefix) == 0) {
    std::map<std::string, std::string> query = parseQuery(request.query);
    // A request without a path gives an empty argument, as the map's [] adds the missing entry.
    // "quit" is unknown to run() and so gets a 404 here.
    response.body = run(request.path.substr(prefix.size()), query["path"], &known);
  }
  // Covers both a path outside /control/ and an unknown command, whose text from run() is replaced
  // by the help.
  if (!known) {
    response.status = 404;
    response.reason = "Not Found";
    response.body = std::string("Control pages: /control/<command>\n") + kHelp;
  }
  return response;
}

std::string Control::runLine(const std::string& line) {
  std::string text = line;
  // Lines ended by CR LF keep their CR after a split at LF.
  if (!text.empty() && text.back() == '\r') text.pop_back();
  std::size_t blank = text.find(' ');
  std::string command = text.substr(0, blank);
  // Everything after the first blank is the argument, so a path may hold blanks: "play
  // \\PC\music\My Song.mp3" needs no quotes.
  std::string argument = blank == std::string::npos ? std::string() : text.substr(blank + 1);
  // An empty line, or one that starts with a blank, prints nothing.
  if (command.empty()) return std::string();
  if (command == "quit") {
    quit_();
    return std::string();
  }
  // Not looked at afterwards: the text for an unknown command already says so.
  bool known = false;
  return run(command, argument, &known);
}

}  // namespace atsim
