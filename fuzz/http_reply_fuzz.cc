// A player's status reply, arriving in pieces through the fake network, as the
// song check reads it: the HTTP client stores it, the status line is looked at and
// the SourceID field is taken from it. Properties: the client writes nothing
// beyond the area it is given (the area is exactly that size), stores each piece
// up to its first NUL byte and the whole reply up to size - 1 characters, counts
// every byte, warns once when the reply did not fit; the status line and every
// log line hold no control character; the SourceID value holds no line end and
// stands in the stored reply; the match name is the path below \\server\share.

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

// What the client is to store of reply in an area of size bytes.
std::string storedText(const std::string& reply, const std::vector<std::size_t>& pieces, std::size_t size) {
  std::string stored;
  std::size_t at = 0;
  for (std::size_t piece : pieces) {
    if (at >= reply.size()) break;
    std::string bytes = reply.substr(at, piece);
    std::size_t room = at < size - 1 ? size - 1 - at : 0;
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
  const std::size_t areaSize = input.ConsumeIntegralInRange<std::size_t>(1, 8192);
  std::vector<std::size_t> pieces(input.ConsumeIntegralInRange<std::size_t>(0, 8));
  for (std::size_t& piece : pieces) piece = input.ConsumeIntegralInRange<std::size_t>(1, kMostPieceBytes);
  const std::string reply = input.ConsumeRemainingBytesAsString();
  std::size_t covered = 0;
  for (std::size_t piece : pieces) covered += piece;
  for (; covered < reply.size(); covered += kMostPieceBytes) pieces.push_back(kMostPieceBytes);

  testing_support::TestWatcher w;
  w.network.hosts[kPlayer].reply = reply;
  w.network.hosts[kPlayer].pieceSizes = pieces;
  std::vector<char> area(areaSize);
  fuzz::check(atlink::ATGetStatus(w.ctx, kPlayer, area.data(), static_cast<int>(areaSize)) == 0,
              "a reply that ends with the connection is a done exchange");

  fuzz::check(std::memchr(area.data(), '\0', areaSize) != nullptr, "the stored reply is terminated text");
  const std::string stored(area.data());
  fuzz::check(stored == storedText(reply, pieces, areaSize),
              "each piece is stored up to its NUL byte, the reply up to size - 1 characters");

  int warnings = 0;
  for (const std::string& line : w.lines()) warnings += line.rfind("[httpRequest] Warning - more data", 0) == 0;
  fuzz::check(warnings == (reply.size() >= areaSize ? 1 : 0), "one warning for a reply that does not fit, none else");
  fuzz::checkLogLines(w.lines());

  std::string status = atlink::nonSuccessStatusLine(area.data());
  fuzz::check(!fuzz::holdsControlCharacter(status), "the status line for the log holds no control character");
  fuzz::check(status.empty() || (status.size() >= 12 && status.size() <= 80 && status.compare(0, 5, "HTTP/") == 0 &&
                                  status[9] != '2'),
              "only a status line that is not 2xx is reported, at most 80 characters of it");

  std::optional<std::string> sourceId = sequence::sourceIdOf(stored);
  if (!sourceId) return 0;
  fuzz::check(!fuzz::holdsLineBreak(*sourceId), "the SourceID value holds no line end");
  fuzz::check(stored.find("SourceID=" + *sourceId) != std::string::npos, "the SourceID value stands in the reply");
  checkMatchName(*sourceId);
  return 0;
}
