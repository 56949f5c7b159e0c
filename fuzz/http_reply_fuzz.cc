// A player's status reply, arriving in pieces through the fake network, as the
// song check reads it: the HTTP client stores it, the status line is looked at and
// the SourceID field is taken from it. Properties: the client stores each piece
// up to its first NUL byte and the whole reply up to the most characters it is
// given, counts every byte, warns once when the reply did not fit; the status
// call is done exactly for a whole reply whose first line is "HTTP/1.x 2NN" and
// leaves nothing behind otherwise; every log line holds no control character;
// the SourceID value holds no line end and stands in the stored reply; the match
// name is the path below \\server\share.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "atlink/at_commands.h"
#include "fuzz/fuzz_check.h"
#include "sequence/generation_sequence.h"
#include "testing/test_watcher.h"

namespace {

const char kPlayer[] = "127.0.0.2";
// The most bytes one receive call takes: the request area less its terminator.
constexpr std::size_t kMostPieceBytes = 4095;

// What the client is to store of reply when it keeps at most most characters.
std::string storedText(const std::string& reply, const std::vector<std::size_t>& pieces, std::size_t most) {
  std::string stored;
  std::size_t at = 0;
  for (std::size_t piece : pieces) {
    if (at >= reply.size()) break;
    std::string bytes = reply.substr(at, piece);
    std::size_t room = at < most ? most - at : 0;
    std::string kept = bytes.substr(0, room);
    stored += kept.substr(0, kept.find('\0'));
    at += bytes.size();
  }
  return stored;
}

void checkMatchName(const std::string& sourceId) {
  std::optional<std::string> match = sequence::matchName(sourceId);
  if (!match) return;
  fuzz::check(!match->empty(), "a match name is not empty");
  std::size_t server = sourceId.find('\\', 2);
  std::size_t share = sourceId.find('\\', server + 1);
  fuzz::check(sourceId.compare(0, 2, "\\\\") == 0 && server != std::string::npos && server > 2 &&
                  share != std::string::npos && share > server + 1,
              "a match name comes from \\\\server\\share\\ with a server and a share");
  fuzz::check(sourceId.substr(share + 1) == *match, "the match name is all that follows the share");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::size_t most = input.ConsumeIntegralInRange<std::size_t>(0, 8191);
  std::vector<std::size_t> pieces(input.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (std::size_t& piece : pieces) piece = input.ConsumeIntegralInRange<std::size_t>(1, kMostPieceBytes);
  const std::string reply = input.ConsumeRemainingBytesAsString();
  std::size_t covered = 0;
  for (std::size_t piece : pieces) covered += piece;
  for (; covered < reply.size(); covered += kMostPieceBytes) pieces.push_back(kMostPieceBytes);

  testing_support::TestWatcher w;
  w.network.hosts[kPlayer].reply = reply;
  w.network.hosts[kPlayer].pieceSizes = pieces;
  atlink::HttpReply received;
  fuzz::check(static_cast<bool>(atlink::httpRequest(w.ctx, kPlayer, 80, "/apigetstatus.asp", "", "", most, received)),
              "a reply that ends with the connection is a done exchange");
  fuzz::check(received.text == storedText(reply, pieces, most),
              "each piece is stored up to its NUL byte, the reply up to the most characters");
  fuzz::check(received.received == static_cast<std::int64_t>(reply.size()), "every byte is counted");
  fuzz::check(received.cut == (reply.size() > most), "a reply is cut exactly when it does not fit");
  int warnings = 0;
  for (const std::string& line : w.lines()) warnings += line.rfind("[httpRequest] Warning - more data", 0) == 0;
  fuzz::check(warnings == (reply.size() > most ? 1 : 0), "one warning for a reply that does not fit, none else");

  testing_support::TestWatcher call;
  call.network.hosts[kPlayer].reply = reply;
  call.network.hosts[kPlayer].pieceSizes = pieces;
  std::string stored = "old";
  atlink::CallResult result = atlink::ATGetStatus(call.ctx, kPlayer, &stored);
  int code = atlink::replyStatusCode(storedText(reply, pieces, atlink::kMostStatusCharacters));
  bool whole = reply.size() <= atlink::kMostStatusCharacters;
  fuzz::check(code == -1 || (code >= 0 && code <= 999), "a status code has three digits");
  fuzz::check(static_cast<bool>(result) == (whole && code / 100 == 2 && !reply.empty()),
              "the status call is done exactly for a whole reply with a 2xx status line");
  fuzz::check(result || stored.empty(), "a failed status call leaves no reply behind");
  fuzz::check(result || call.lines().size() >= 1, "a failed status call is logged");
  fuzz::checkLogLines(w.lines());
  fuzz::checkLogLines(call.lines());

  std::optional<std::string> sourceId = sequence::sourceIdOf(stored);
  if (!sourceId) return 0;
  fuzz::check(!fuzz::holdsLineBreak(*sourceId), "the SourceID value holds no line end");
  fuzz::check(stored.find("SourceID=" + *sourceId) != std::string::npos, "the SourceID value stands in the reply");
  checkMatchName(*sourceId);
  return 0;
}
