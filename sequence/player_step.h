#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "atlink/http_client.h"
#include "core/context.h"

namespace sequence {

struct GenerationSequence;
class Players;

/// The calls of one step of the sequence (its start, a song check, a generation
/// run) to its player. The first call that shows that the player cannot take
/// part is the step's last: the player did not answer within the time limit,
/// cannot be reached, or refused the request (401, 403, 404). The calls that
/// were to follow are then not made, and endIfPlayerLost ends the sequence.
/// Monitoring thread.
class PlayerStep {
 public:
  PlayerStep(core::WatcherContext& ctx, Players& players, const std::string& host)
      : ctx_(ctx), players_(players), host_(host) {}

  // The player calls of atlink; once the player is lost they answer that
  // failure without a call.
  atlink::CallResult command(const std::string& command);
  atlink::CallResult message(const std::string& line1, const std::string& line2, std::int32_t timeout);
  atlink::CallResult queueFile(const std::string& type, const std::string& file);
  atlink::CallResult status(std::string* reply);

  /// true while no call has lost the player.
  bool going() const { return !lost_; }
  /// The failure of the call that lost the player, when one did.
  const std::optional<atlink::CallResult>& lost() const { return lost_; }

 private:
  atlink::CallResult make(const std::function<atlink::CallResult()>& call);

  core::WatcherContext& ctx_;
  Players& players_;
  const std::string host_;
  std::optional<atlink::CallResult> lost_;
};

/// Ends the running sequence when a call of step lost its player, with one line
/// (tagged tag) that says so; the line of the call said why.
void endIfPlayerLost(core::WatcherContext& ctx, GenerationSequence& sequence, const PlayerStep& step,
                     const char* tag);

}  // namespace sequence
