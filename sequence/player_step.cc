#include "sequence/player_step.h"

#include "atlink/at_commands.h"
#include "core/event_log.h"
#include "sequence/generation_sequence.h"
#include "sequence/players.h"

namespace sequence {
namespace {

// true when result shows that the player cannot take part in the sequence: the
// same would come of every further call.
bool losesPlayer(const atlink::CallResult& result) {
  return result.outcome == atlink::CallOutcome::kNoAnswer || result.outcome == atlink::CallOutcome::kUnreachable ||
         result.outcome == atlink::CallOutcome::kRefused;
}

// The end of the line that ends a sequence, after "Sequence for HOST ended".
std::string howLost(const atlink::CallResult& result) {
  switch (result.outcome) {
    case atlink::CallOutcome::kNoAnswer:
      return ", the player did not answer within " + std::to_string(atlink::kPlayerCallLimitMs) +
             " ms; it is not called again for " + std::to_string(kPlayerRestMs / 1000) + " s";
    case atlink::CallOutcome::kUnreachable:
      return ", the player cannot be reached";
    default:
      return ", the player refused the request";
  }
}

}  // namespace

atlink::CallResult PlayerStep::make(const std::function<atlink::CallResult()>& call) {
  if (lost_) return *lost_;
  atlink::CallResult result = call();
  // The line that ends the sequence says that the player rests.
  players_.noteOutcome(host_, result, nullptr);
  if (losesPlayer(result)) lost_ = result;
  return result;
}

atlink::CallResult PlayerStep::command(const std::string& command) {
  return make([&] { return atlink::ATCommand(ctx_, host_, command); });
}

atlink::CallResult PlayerStep::message(const std::string& line1, const std::string& line2, std::int32_t timeout) {
  return make([&] { return atlink::ATSetMessage(ctx_, host_, line1, line2, timeout); });
}

atlink::CallResult PlayerStep::queueFile(const std::string& type, const std::string& file) {
  return make([&] { return atlink::ATQueueFile(ctx_, host_, type, file); });
}

atlink::CallResult PlayerStep::status(std::string* reply) {
  reply->clear();
  return make([&] { return atlink::ATGetStatus(ctx_, host_, reply); });
}

void endIfPlayerLost(core::WatcherContext& ctx, GenerationSequence& sequence, const PlayerStep& step,
                     const char* tag) {
  if (sequence.active == 0 || !step.lost()) return;
  sequence.active = 0;
  core::logMessage(ctx, "[%s] Warning: Sequence for %s ended%s", tag, core::printableText(sequence.host).c_str(),
                   howLost(*step.lost()).c_str());
}

}  // namespace sequence
