#include "platform/bounded_lookup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/dotted_address.h"

namespace platform {
namespace {

// The answer of one lookup, shared by the thread that makes it and the caller
// that may stop waiting for it.
struct Answer {
  std::mutex mutex;
  std::condition_variable given;
  bool done = false;
  HostLookup lookup;
};

// Lookups whose threads have not ended yet.
std::atomic<int> waitingLookups{0};

HostLookup timedOut() {
  HostLookup late;
  late.timedOut = true;
  return late;
}

}  // namespace

HostLookup lookupWithin(const std::function<HostLookup()>& lookup, std::uint32_t timeoutMs) {
  if (waitingLookups.fetch_add(1) >= kMostWaitingLookups) {
    waitingLookups.fetch_sub(1);
    return timedOut();
  }
  auto answer = std::make_shared<Answer>();
  try {
    // Detached: the caller does not wait for a name service that does not answer.
    std::thread([answer, lookup] {
      HostLookup found = lookup();
      {
        std::lock_guard<std::mutex> lock(answer->mutex);
        answer->lookup = std::move(found);
        answer->done = true;
      }
      answer->given.notify_all();
      waitingLookups.fetch_sub(1);
    }).detach();
  } catch (const std::system_error&) {
    waitingLookups.fetch_sub(1);
    return lookup();
  }
  std::unique_lock<std::mutex> lock(answer->mutex);
  if (!answer->given.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return answer->done; })) {
    return timedOut();
  }
  return answer->lookup;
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
  return lookupWithin([host, resolve] { return resolve(host); }, timeoutMs);
}

}  // namespace platform
