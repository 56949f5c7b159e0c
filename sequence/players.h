#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "atlink/http_client.h"

namespace core {
struct WatcherContext;
}

namespace sequence {

class BackgroundCalls;

/// How long a player that ran out of time is not called again.
constexpr std::uint32_t kPlayerRestMs = 30000;
/// How long the status asked of several players waits, after the first answer,
/// for the players before that one in table order.
constexpr std::uint32_t kAnswerGraceMs = 250;

/// What the sequence knows of the players besides the one it runs for, and the
/// calls it makes to them without waiting, so that no number of players that do
/// not answer holds up another: the busy answer, and the status asked of several
/// players whose triggers were read at once. A player that ran out of time rests:
/// it is not called again for kPlayerRestMs. Monitoring thread, except where
/// said.
class Players {
 public:
  Players(core::WatcherContext& ctx, BackgroundCalls& background) : ctx_(ctx), background_(background) {}

  /// true when host rests; the first time a rest is asked about, one line
  /// (tagged tag) says that host's trigger is not served.
  bool resting(const std::string& host, const char* tag);
  /// Takes note of a call to host that ended with result: one that ran out of
  /// time starts host's rest, which one line (tagged tag) says unless tag is
  /// null. Any thread.
  void noteOutcome(const std::string& host, const atlink::CallResult& result, const char* tag);
  /// Sends host the busy answer in the background; nothing when it rests or a
  /// background call to it is under way.
  void tellBusy(const std::string& host, const char* tag);
  /// Of hosts (each once, in table order), the one that is to get the sequence:
  /// the status of all of them is asked at once, and the first in order that
  /// answered wins once those before it have failed or kAnswerGraceMs have
  /// passed since the first answer. Waits at most one call's time limit and
  /// the grace. Every other host that answers, now or later, gets the busy
  /// answer. Nothing when none answered in that time.
  std::optional<std::string> firstToAnswer(const std::vector<std::string>& hosts, const char* tag);
  /// true while a background call is under way.
  bool callsUnderWay();
  /// Waits until every background call has ended.
  void finish();

 private:
  struct Rest {
    std::uint32_t since;
    bool told;  // the line that a trigger is not served has been written
  };
  struct Asking;

  static std::string keyOf(const std::string& host);
  // Marks a background call to host under way; false when one already is.
  bool claim(const std::string& host);
  void release(const std::string& host);
  void sendBusy(const std::string& host, const char* tag);
  void askStatus(const std::shared_ptr<Asking>& asking, std::size_t index, const char* tag);

  core::WatcherContext& ctx_;
  BackgroundCalls& background_;
  std::mutex mutex_;
  std::map<std::string, Rest> rests_;
  std::set<std::string> underWay_;
};

}  // namespace sequence
