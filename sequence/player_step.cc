/*
 * Guards the player calls of a step with a list of hosts that ran out of time. Each wrapper asks
 * skipped() first, then makes its atlink call with a late flag and hands that flag to note(),
 * which fills hung_. Lists are never emptied here, so a step needs its own PlayerStep. Nothing
 * here ends a sequence by itself: endIfPlayerHung has to be called after the step's calls.
 */
#include "sequence/player_step.h"

#include <algorithm>

#include "atlink/at_commands.h"
#include "atlink/http_client.h"
#include "sequence/generation_sequence.h"

namespace sequence {
namespace {

// Compares names exactly, so "Den" and "den" count as two hosts.
bool holds(const std::vector<std::string>& hosts, const std::string& host) {
  return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

}  // namespace

bool PlayerStep::timedOut(const std::string& host) const { return holds(hung_, host); }

bool PlayerStep::skipped(const std::string& host) {
  if (!timedOut(host)) return false;
  if (!holds(skipLogged_, host)) {
    skipLogged_.push_back(host);
    core::logMessage(ctx_, "[%s] Warning: %s did not answer within %u ms; the calls to it that were to follow are not made",
                     tag_, host.c_str(), static_cast<unsigned>(atlink::kPlayerCallLimitMs));
  }
  return true;
}

void PlayerStep::note(const std::string& host, bool timedOut) {
  if (timedOut && !holds(hung_, host)) hung_.push_back(host);
}

int PlayerStep::command(const std::string& host, const std::string& command) {
  if (skipped(host)) return 1;
  bool late = false;
  int result = atlink::ATCommand(ctx_, host, command, &late);
  note(host, late);
  return result;
}

int PlayerStep::message(const std::string& host, const std::string& line1, const std::string& line2,
                        std::int32_t timeout) {
  if (skipped(host)) return 1;
  bool late = false;
  int result = atlink::ATSetMessage(ctx_, host, line1, line2, timeout, &late);
  note(host, late);
  return result;
}

int PlayerStep::queueFile(const std::string& host, const std::string& type, const std::string& file) {
  if (skipped(host)) return 1;
  bool late = false;
  int result = atlink::ATQueueFile(ctx_, host, type, file, &late);
  note(host, late);
  return result;
}

int PlayerStep::status(const std::string& host, char* reply, int size) {
  if (skipped(host)) {
    // A skipped status call leaves an empty string, so the caller finds no old or uninitialised
    // text in its buffer. With size 0 there is no byte to write.
    if (size > 0) reply[0] = '\0';
    return 1;
  }
  bool late = false;
  int result = atlink::ATGetStatus(ctx_, host, reply, size, &late);
  note(host, late);
  return result;
}

void endIfPlayerHung(core::WatcherContext& ctx, GenerationSequence& sequence, const PlayerStep& step,
                     const char* tag) {
  // Looks up the sequence's own host, not the last one called: another player hanging on its busy
  // answer ends nothing.
  if (sequence.active == 0 || !step.timedOut(sequence.host)) return;
  sequence.active = 0;
  core::logMessage(ctx, "[%s] Warning: Sequence for %s ended, the player did not answer within %u ms", tag,
                   sequence.host.c_str(), static_cast<unsigned>(atlink::kPlayerCallLimitMs));
}

}  // namespace sequence
