#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/context.h"

namespace sequence {

struct GenerationSequence;

/// The player calls of one step of the sequence: a trigger, a song check, a
/// generation run. Once a call to a host has run out of time, the further calls
/// of the step to that host are not made (one line says so), so that a player
/// that hangs holds the watcher for one time limit per step, not one per call.
/// Monitoring thread.
class PlayerStep {
 public:
  /// tag names the function that runs the step, for the log.
  PlayerStep(core::WatcherContext& ctx, const char* tag) : ctx_(ctx), tag_(tag) {}

  // The player calls of atlink, skipped for a host that has run out of time in
  // this step; a skipped call returns 1.
  int command(const std::string& host, const std::string& command);
  int message(const std::string& host, const std::string& line1, const std::string& line2, std::int32_t timeout);
  int queueFile(const std::string& host, const std::string& type, const std::string& file);
  int status(const std::string& host, char* reply, int size);

  /// true when a call of this step to host has run out of time.
  bool timedOut(const std::string& host) const;

 private:
  bool skipped(const std::string& host);
  void note(const std::string& host, bool timedOut);

  core::WatcherContext& ctx_;
  const char* tag_;
  std::vector<std::string> hung_;
  std::vector<std::string> skipLogged_;
};

/// Ends the running sequence when a call of step to its player ran out of time: a
/// player that does not answer cannot take part in it. Logs one line, tagged tag.
void endIfPlayerHung(core::WatcherContext& ctx, GenerationSequence& sequence, const PlayerStep& step,
                     const char* tag);

}  // namespace sequence
