/*
 * Calls players in the background and picks which of several triggering players is served. A
 * background call runs as claim, request, noteOutcome, release, and whoever claimed a host for a
 * call that could not start must release it. The rests and the claims are shared under mutex_,
 * both keyed by the lowercased host. firstToAnswer shares one Asking with the askStatus calls it
 * starts, and these may go on after it has returned. Neither mutex is held while the other is
 * taken or while a player is called.
 */
#include "sequence/players.h"

#include "atlink/at_commands.h"
#include "core/ascii.h"
#include "core/context.h"
#include "platform/clock.h"
#include "sequence/background_calls.h"

namespace sequence {

// The status asked of several players at once: what each has answered so far.
// Its fields are guarded by mutex.
struct Players::Asking {
  enum State { kAsking, kAnswered, kFailed };

  // The parameter has been moved from when states is built, so its size comes from this->hosts.
  // That works because hosts is declared before states.
  explicit Asking(std::vector<std::string> hosts) : hosts(std::move(hosts)), states(this->hosts.size(), kAsking) {}

  bool anyAnswered() const {
    for (State s : states) {
      if (s == kAnswered) return true;
    }
    return false;
  }
  bool allEnded() const {
    for (State s : states) {
      if (s == kAsking) return false;
    }
    return true;
  }
  bool answeredOrEnded() const { return anyAnswered() || allEnded(); }
  // true when the first host in order that answers is known: one answered and
  // every host before it failed, or all have ended.
  bool settled() const {
    // The first state that is not kFailed decides: failed, answered, asking gives true, while
    // asking, answered gives false because the earlier host may still win.
    for (State s : states) {
      if (s != kFailed) return s == kAnswered;
    }
    return true;
  }
  std::optional<std::size_t> firstAnswered() const {
    for (std::size_t i = 0; i < states.size(); ++i) {
      if (states[i] == kAnswered) return i;
    }
    return std::nullopt;
  }

  std::mutex mutex;
  const std::vector<std::string> hosts;
  std::vector<State> states;
  bool decided = false;
  std::optional<std::size_t> winner;
};

std::string Players::keyOf(const std::string& host) { return core::asciiLowered(host); }

bool Players::resting(const std::string& host, const char* tag) {
  std::uint32_t now = ctx_.clock.ticks();
  std::lock_guard<std::mutex> lock(mutex_);
  auto rest = rests_.find(keyOf(host));
  if (rest == rests_.end()) return false;
  // The unsigned difference stays right when the tick counter wraps: since 0xFFFFFF00 and now
  // 0x100 give 512 ms.
  if (now - rest->second.since >= kPlayerRestMs) {
    rests_.erase(rest);
    return false;
  }
  if (!rest->second.told) {
    rest->second.told = true;
    core::logMessage(ctx_, "[%s] Warning: The trigger of %s is not served: the player did not answer within %u ms "
                     "and is not called for %u s after that", tag, core::printableText(host).c_str(),
                     static_cast<unsigned>(atlink::kPlayerCallLimitMs), static_cast<unsigned>(kPlayerRestMs / 1000));
  }
  return true;
}

void Players::noteOutcome(const std::string& host, const atlink::CallResult& result, const char* tag) {
  if (result.outcome != atlink::CallOutcome::kNoAnswer) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Assigning replaces an older rest, so the period starts anew and told is cleared for the next
    // trigger. This happens even when a null tag suppresses the line below.
    rests_[keyOf(host)] = Rest{ctx_.clock.ticks(), false};
  }
  if (tag == nullptr) return;
  core::logMessage(ctx_, "[%s] Warning: %s did not answer within %u ms; it is not called again for %u s", tag,
                   core::printableText(host).c_str(), static_cast<unsigned>(atlink::kPlayerCallLimitMs),
                   static_cast<unsigned>(kPlayerRestMs / 1000));
}

bool Players::claim(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  return underWay_.insert(keyOf(host)).second;
}

bool Players::callsUnderWay() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !underWay_.empty();
}

void Players::release(const std::string& host) {
  std::lock_guard<std::mutex> lock(mutex_);
  underWay_.erase(keyOf(host));
}

void Players::sendBusy(const std::string& host, const char* tag) {
  const core::Settings& s = ctx_.settings;
  noteOutcome(host, atlink::ATSetMessage(ctx_, host, s.MsgLine1Busy, s.MsgLine2Busy, s.MsgDelayBusy), tag);
}

void Players::tellBusy(const std::string& host, const char* tag) {
  if (resting(host, tag) || !claim(host)) return;
  // host is copied into the call, but tag is kept as a pointer and must stay valid until the call
  // has ended, as a string literal does.
  bool started = background_.start([this, host, tag] {
    sendBusy(host, tag);
    release(host);
  });
  if (!started) {
    // The call that would have released the host never runs, so the claim is given back here;
    // otherwise the host would count as under way for good.
    release(host);
    core::logMessage(ctx_, "[%s] Warning: %d players are being called at once; %s is not told that the watcher is busy",
                     tag, kMostBackgroundCalls, core::printableText(host).c_str());
  }
}

void Players::askStatus(const std::shared_ptr<Asking>& asking, std::size_t index, const char* tag) {
  const std::string& host = asking->hosts[index];
  std::string reply;
  atlink::CallResult result = atlink::ATGetStatus(ctx_, host, &reply);
  noteOutcome(host, result, tag);
  bool lateAnswer = false;
  {
    std::lock_guard<std::mutex> lock(asking->mutex);
    // decided is read under the same mutex that firstToAnswer holds when it sets it. An answer is
    // therefore either recorded in time to be judged there, or seen here as late.
    if (!asking->decided) {
      asking->states[index] = result ? Asking::kAnswered : Asking::kFailed;
    } else {
      lateAnswer = result && asking->winner != index;
    }
  }
  // Another player has the sequence by now: this one is told so, from here.
  // The host stays claimed until then, so that it is not told twice.
  if (lateAnswer) sendBusy(host, tag);
  release(host);
}

std::optional<std::string> Players::firstToAnswer(const std::vector<std::string>& hosts, const char* tag) {
  auto asking = std::make_shared<Asking>(hosts);
  for (std::size_t i = 0; i < hosts.size(); ++i) {
    bool started = claim(hosts[i]);
    // Each call holds its own reference to asking, because a slow one can outlive firstToAnswer.
    if (started && !background_.start([this, asking, i, tag] { askStatus(asking, i, tag); })) {
      release(hosts[i]);
      started = false;
      core::logMessage(ctx_, "[%s] Warning: %d players are being called at once; the trigger of %s is not served",
                       tag, kMostBackgroundCalls, core::printableText(hosts[i]).c_str());
    }
    // A host that is not asked, because a call to it is under way or none could be started, counts
    // as failed, so that settled does not wait for it.
    if (!started) {
      std::lock_guard<std::mutex> lock(asking->mutex);
      asking->states[i] = Asking::kFailed;
    }
  }
  auto holds = [&asking](bool (Asking::*test)() const) {
    return [&asking, test] {
      std::lock_guard<std::mutex> lock(asking->mutex);
      return ((*asking).*test)();
    };
  };
  // The first wait ends with any answer; the second gives hosts earlier in the order a short
  // chance to overtake it.
  background_.waitUntil(holds(&Asking::answeredOrEnded), atlink::kPlayerCallLimitMs + kAnswerGraceMs);
  background_.waitUntil(holds(&Asking::settled), kAnswerGraceMs);
  std::vector<std::string> busy;
  std::optional<std::string> winner;
  {
    std::lock_guard<std::mutex> lock(asking->mutex);
    asking->decided = true;
    asking->winner = asking->firstAnswered();
    if (asking->winner) winner = hosts[*asking->winner];
    for (std::size_t i = 0; i < hosts.size(); ++i) {
      if (asking->states[i] == Asking::kAnswered && asking->winner != i) busy.push_back(hosts[i]);
    }
  }
  for (const std::string& host : busy) tellBusy(host, tag);
  return winner;
}

void Players::finish() { background_.finish(); }

}  // namespace sequence
