#include <algorithm>

#include "core/ascii.h"
#include "core/event_log.h"
#include "monitor/base_name.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "sequence/generation_sequence.h"
#include "sequence/player_step.h"
#include "sequence/song_choice.h"

namespace sequence {

// Gives the name between the last two separators: "/srv/kitchen/x.m3u" has them at 4 and 12 and
// yields "kitchen". "/kitchen/x.m3u" yields nothing, since its other separator is the first
// character.
std::optional<std::string> atHostFromPath(const std::string& path) {
  std::size_t last = path.find_last_of(platform::kPathSeparators);
  // With last at 0 the unsigned last - 1 below would wrap round.
  if (last == std::string::npos || last == 0) return std::nullopt;
  // The search goes down to the second character: the first is never looked at.
  for (std::size_t i = last - 1; i >= 1; --i) {
    if (platform::isPathSeparator(path[i])) return path.substr(i + 1, last - i - 1);
  }
  return std::nullopt;
}

namespace {

// An empty directory name (two separators in a row) or one too long for a host
// is no player's location.
bool isPlayerHost(const std::optional<std::string>& host) {
  return host && !host->empty() && host->size() <= kMostHostCharacters;
}

void startSequence(core::WatcherContext& ctx, GenerationSequence& sequence, Players& players,
                   const std::string& host) {
  const core::Settings& s = ctx.settings;
  sequence.host = host;
  core::logMessage(ctx, "[logAccess] Playlist generation: Initiating playlist generation sequence");
  sequence.active = 1;
  sequence.startTick = ctx.clock.ticks();
  sequence.baselineTaken = false;
  sequence.notChosen.reset();
  PlayerStep step(ctx, players, sequence.host);
  core::logMessage(ctx, "[logAccess] Playlist generation: Issuing stop command");
  step.command("stop");
  if (step.going()) {
    core::logMessage(ctx, "[logAccess] Playlist generation: Issuing clear command");
    step.command("clear");
  }
  if (step.going()) {
    core::logMessage(ctx, "[logAccess] Playlist generation: Setting 'choose' message");
    step.message(s.MsgLine1ChooseSong, s.MsgLine2ChooseSong, s.MsgDelayChooseSong);
  }
  // What the player names now, stopped and cleared (often the song it was
  // playing), is no choice: only a song started after this is.
  if (step.going()) chosenSong(ctx, sequence, step, "logAccess");
  endIfPlayerLost(ctx, sequence, step, "logAccess");
}

bool sameHost(const std::string& a, const std::string& b) { return core::equalsIgnoringAsciiCase(a, b); }

}  // namespace

void logAccessTrigger(core::WatcherContext& ctx, GenerationSequence& sequence, const std::string& path) {
  const core::Settings& s = ctx.settings;
  if (!core::equalsIgnoringAsciiCase(monitor::baseName(path), s.PlaylistTriggerFilename)) return;
  std::optional<std::string> host = atHostFromPath(path);
  if (!isPlayerHost(host)) {
    core::logMessage(ctx, "[logAccess] ERROR: File is not in a valid location: %s",
                     core::printableText(path).c_str());
    return;
  }
  std::vector<std::string>& triggers = sequence.triggers;
  auto known = std::find_if(triggers.begin(), triggers.end(), [&](const std::string& h) { return sameHost(h, *host); });
  if (known == triggers.end()) triggers.push_back(*host);
}

void serveTriggers(core::WatcherContext& ctx, GenerationSequence& sequence, Players& players) {
  std::vector<std::string> hosts;
  hosts.swap(sequence.triggers);
  if (sequence.active == 1) {
    // The same player opening its trigger again changes nothing.
    for (const std::string& host : hosts) {
      if (!sameHost(host, sequence.host)) players.tellBusy(host, "logAccess");
    }
    return;
  }
  hosts.erase(std::remove_if(hosts.begin(), hosts.end(),
                             [&](const std::string& host) { return players.resting(host, "logAccess"); }),
              hosts.end());
  if (hosts.empty()) return;
  // Of several players at once, the sequence goes to one that answers, so that
  // players that do not answer cost one time limit together, not one each.
  std::optional<std::string> host = hosts.size() == 1 ? hosts.front() : players.firstToAnswer(hosts, "logAccess");
  if (host) startSequence(ctx, sequence, players, *host);
}

}  // namespace sequence
