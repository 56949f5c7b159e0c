#include "platform/bounded_lookup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/dotted_address.h"

namespace platform {
namespace {

// The answer of one lookup, shared by the thread that makes it and the callers
// that may stop waiting for it.
struct Answer {
  std::mutex mutex;
  std::condition_variable given;
  bool done = false;
  HostLookup lookup;
};

// Lookups whose threads have not ended yet.
std::atomic<int> waitingLookups{0};

// The lookup under way for each host name (its letters A-Z lowered), so that
// calls to a host whose name service has not answered yet wait for that one
// lookup instead of starting another. Never destroyed: a lookup thread may end
// while the process ends.
struct Pending {
  std::mutex mutex;
  std::map<std::string, std::shared_ptr<Answer>> byHost;
};
Pending& pending() {
  static Pending* const all = new Pending;
  return *all;
}

HostLookup timedOut() {
  HostLookup late;
  late.timedOut = true;
  return late;
}

std::string hostKey(const std::string& host) {
  std::string key = host;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// Starts lookup on a thread of its own; onEnd runs on that thread once the answer
// is given. Null when no place (*full set) or no thread is to be had.
std::shared_ptr<Answer> startLookup(const std::function<HostLookup()>& lookup, std::function<void()> onEnd,
                                    bool* full) {
  *full = false;
  if (waitingLookups.fetch_add(1) >= kMostWaitingLookups) {
    waitingLookups.fetch_sub(1);
    *full = true;
    return nullptr;
  }
  auto answer = std::make_shared<Answer>();
  try {
    // Detached: the caller does not wait for a name service that does not answer.
    std::thread([answer, lookup, onEnd] {
      HostLookup found = lookup();
      {
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->lookup = std::move(found);
        answer->done = true;
      }
      answer->given.notify_all();
      if (onEnd) onEnd();
      waitingLookups.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    waitingLookups.fetch_sub(1);
    return nullptr;
  }
  return answer;
}

HostLookup waitFor(Answer& answer, std::uint32_t timeoutMs) {
  std::unique_lock<std::mutex> lock(answer.mutex);
  if (!answer.given.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return answer.done; })) {
    return timedOut();
  }
  return answer.lookup;
}

// The lookup under way for host, or a new one; null when none can be started.
std::shared_ptr<Answer> lookupOf(const std::string& host, HostLookup (*resolve)(const std::string& host),
                                 bool* full) {
  *full = false;
  const std::string key = hostKey(host);
  Pending& all = pending();
  std::lock_guard<std::mutex> lock(all.mutex);
  auto under = all.byHost.find(key);
  if (under != all.byHost.end()) return under->second;
  auto forget = [key] {
    Pending& all = pending();
    std::lock_guard<std::mutex> ended(all.mutex);
    all.byHost.erase(key);
  };
  std::shared_ptr<Answer> started = startLookup([host, resolve] { return resolve(host); }, forget, full);
  // The thread erases the entry only after taking the mutex, which is held
  // here until the entry is in place.
  if (started) all.byHost[key] = started;
  return started;
}

}  // namespace

HostLookup lookupWithin(const std::function<HostLookup()>& lookup, std::uint32_t timeoutMs) {
  bool full = false;
  std::shared_ptr<Answer> answer = startLookup(lookup, nullptr, &full);
  if (full) return timedOut();
  // No thread to be had: the lookup runs on this one.
  if (!answer) return lookup();
  return waitFor(*answer, timeoutMs);
}

HostLookup lookupHostWithin(const std::string& host, std::uint32_t timeoutMs,
                            HostLookup (*resolve)(const std::string& host)) {
  HostLookup dotted;
  std::uint32_t address = 0;
  if (parseDottedAddress(host, &address)) {
    dotted.found = true;
    dotted.addresses.push_back(address);
    return dotted;
  }
  bool full = false;
  std::shared_ptr<Answer> answer = lookupOf(host, resolve, &full);
  if (full) return timedOut();
  if (!answer) return resolve(host);
  return waitFor(*answer, timeoutMs);
}

}  // namespace platform
