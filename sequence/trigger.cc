/*
 * Starts a playlist generation sequence when an accessed path ends in the trigger file's name. The
 * directory that holds the file names the player's host, so the path alone decides which player is
 * stopped, cleared and asked for a song. The shared GenerationSequence keeps the active flag, host
 * and start tick, which handlePlaylistUI reads later while it waits for the choice.
 */
#include "core/ascii.h"
#include "monitor/base_name.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "sequence/generation_sequence.h"
#include "sequence/player_step.h"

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

void startSequence(core::WatcherContext& ctx, GenerationSequence& sequence, const std::string& host) {
  const core::Settings& s = ctx.settings;
  sequence.host = host;
  core::logMessage(ctx, "[logAccess] Playlist generation: Initiating playlist generation sequence");
  sequence.active = 1;
  // Taken before the player commands, so the time they need counts towards UserTimeout and
  // DelayBeforeSongCheck.
  sequence.startTick = ctx.clock.ticks();
  // A song that failed in an earlier run may be chosen again; left set, checkSongChoice would pass
  // over it.
  sequence.failedSourceId.reset();
  PlayerStep step(ctx, "logAccess");
  core::logMessage(ctx, "[logAccess] Playlist generation: Issuing stop command");
  step.command(sequence.host, "stop");
  core::logMessage(ctx, "[logAccess] Playlist generation: Issuing clear command");
  step.command(sequence.host, "clear");
  core::logMessage(ctx, "[logAccess] Playlist generation: Setting 'choose' message");
  step.message(sequence.host, s.MsgLine1ChooseSong, s.MsgLine2ChooseSong, s.MsgDelayChooseSong);
  endIfPlayerHung(ctx, sequence, step, "logAccess");
}

}  // namespace

void logAccessTrigger(core::WatcherContext& ctx, GenerationSequence& sequence, const std::string& path) {
  const core::Settings& s = ctx.settings;
  if (!core::equalsIgnoringAsciiCase(monitor::baseName(path), s.PlaylistTriggerFilename)) return;
  std::optional<std::string> host = atHostFromPath(path);
  if (!isPlayerHost(host)) {
    core::logMessage(ctx, "[logAccess] ERROR: File is not in a valid location: %s", path.c_str());
    return;
  }
  // A repeated trigger from the same player changes nothing, not even the start tick. Another
  // player gets the busy message and the running sequence keeps its host.
  if (sequence.active == 1) {
    if (core::equalsIgnoringAsciiCase(*host, sequence.host)) return;
    PlayerStep(ctx, "logAccess").message(*host, s.MsgLine1Busy, s.MsgLine2Busy, s.MsgDelayBusy);
    return;
  }
  startSequence(ctx, sequence, *host);
}

}  // namespace sequence
