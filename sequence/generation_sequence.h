#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/context.h"
#include "monitor/sequence_hooks.h"

namespace sequence {

/// The one playlist-generation sequence: which player it runs for and since when.
/// Monitoring thread only.
struct GenerationSequence {
  int active = 0;                      ///< 1 while a sequence runs
  std::string host;                    ///< player of the running (or last) sequence
  std::uint32_t startTick = 0;         ///< when the running sequence started
  std::uint32_t lastSongCheckTick = 0; ///< when the last song check ended
  bool songChecked = false;            ///< false until the first song check ever
  /// The source id of the last run of this sequence that failed: while the
  /// player still names it, it starts no new run. Forgotten once the player
  /// names anything else, and when a sequence starts.
  std::optional<std::string> failedSourceId;
};

/// Most characters of a player's host name.
constexpr std::size_t kMostHostCharacters = 255;

/// The name of the directory that directly holds the file at path; nothing when
/// the path has no such directory (no separator, or only one at its start).
std::optional<std::string> atHostFromPath(const std::string& path);

/// The second half of logAccess: starts a sequence when path is a player's
/// trigger playlist, answers "busy" to another player while one runs.
void logAccessTrigger(core::WatcherContext& ctx, GenerationSequence& sequence, const std::string& path);

/// The tick of the running sequence, once per poll pass: ends it after
/// UserTimeout, and from DelayBeforeSongCheck on looks every SongCheckInterval at
/// what the player plays and hands a chosen song to generatePlaylist.
void handlePlaylistUI(core::WatcherContext& ctx, GenerationSequence& sequence);

/// The value of the first "SourceID=" field of a status reply: up to the first
/// CR, LF or the end. Nothing when the reply has no such field.
std::optional<std::string> sourceIdOf(const std::string& reply);

/// The path below the share of a player's source id \\server\share\path; nothing
/// when the id has no server and share part to take away, or nothing below it.
std::optional<std::string> matchName(const std::string& sourceId);

/// One generation run for the song sourceId: job file, generator, then the
/// playlist queued and played, or the failure shown. Ends the sequence on
/// success and on the two hard failures; leaves it running otherwise.
void generatePlaylist(core::WatcherContext& ctx, GenerationSequence& sequence, const std::string& type,
                      const std::string& sourceId);

/// The sequence as the monitoring loop calls it.
class PlaylistSequence : public monitor::SequenceHooks {
 public:
  explicit PlaylistSequence(core::WatcherContext& ctx) : ctx_(ctx) {}
  void afterAccess(const std::string& path) override { logAccessTrigger(ctx_, sequence_, path); }
  void handlePlaylistUI() override { sequence::handlePlaylistUI(ctx_, sequence_); }
  bool sequenceActive() override { return sequence_.active != 0; }
  GenerationSequence& record() { return sequence_; }

 private:
  core::WatcherContext& ctx_;
  GenerationSequence sequence_;
};

}  // namespace sequence
