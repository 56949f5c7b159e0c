#include "platform/bounded_lookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

namespace platform {
namespace {

HostLookup foundAt(std::uint32_t address) {
  HostLookup lookup;
  lookup.found = true;
  lookup.addresses.push_back(address);
  return lookup;
}

TEST(LookupWithin, GivesTheAnswerThatComesInTime) {
  HostLookup answer = lookupWithin([] { return foundAt(7); }, 10000);
  EXPECT_TRUE(answer.found);
  EXPECT_FALSE(answer.timedOut);
  ASSERT_EQ(1u, answer.addresses.size());
  EXPECT_EQ(7u, answer.addresses[0]);
}

TEST(LookupWithin, StopsWaitingForANameServiceThatDoesNotAnswer) {
  // The lookups hang until the test lets them go, after the calls have returned;
  // meanwhile they fill the places of waiting lookups, and one more is refused
  // without being run.
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  auto hanging = [released] {
    released.wait();
    return foundAt(1);
  };
  for (int i = 0; i < kMostWaitingLookups; ++i) {
    HostLookup answer = lookupWithin(hanging, 20);
    EXPECT_TRUE(answer.timedOut);
    EXPECT_FALSE(answer.found);
  }
  auto refusedRuns = std::make_shared<std::atomic<int>>(0);
  HostLookup refused = lookupWithin([refusedRuns] {
    ++*refusedRuns;
    return foundAt(2);
  }, 10000);
  EXPECT_TRUE(refused.timedOut);
  release->set_value();
  // The released lookups end and give their places back; then lookups run again.
  HostLookup again;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!again.found && std::chrono::steady_clock::now() < deadline) {
    again = lookupWithin([] { return foundAt(9); }, 10000);
    if (!again.found) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(again.found);
  EXPECT_EQ(0, refusedRuns->load());
}


// A name server that does not answer: every lookup of it waits until the test
// lets it go, and each one is counted.
std::shared_future<void> silentServerReleased;
std::atomic<int> silentLookups{0};
HostLookup silentResolve(const std::string&) {
  ++silentLookups;
  silentServerReleased.wait();
  return foundAt(3);
}

// Calls to a host whose lookup has not answered wait for that one lookup: they
// start no other, so that names that never resolve, called again and again,
// leave room for the lookups of other hosts.
TEST(LookupHostWithin, WaitsForTheLookupOfAHostThatIsUnderWay) {
  std::promise<void> release;
  silentServerReleased = release.get_future().share();
  silentLookups = 0;
  for (const char* host : {"silent.example", "SILENT.example", "silent.example"}) {
    HostLookup answer = lookupHostWithin(host, 20, silentResolve);
    EXPECT_TRUE(answer.timedOut) << host;
  }
  EXPECT_EQ(1, silentLookups.load());
  // Another host is looked up meanwhile.
  HostLookup other = lookupHostWithin("other.example", 10000, [](const std::string&) { return foundAt(4); });
  EXPECT_TRUE(other.found);
  release.set_value();
  // Once the lookup has answered, a new call looks the host up again (the first
  // calls may still be given the answer that just came).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  HostLookup again;
  while (silentLookups.load() < 2 && std::chrono::steady_clock::now() < deadline) {
    again = lookupHostWithin("silent.example", 10000, silentResolve);
    EXPECT_TRUE(again.found);
  }
  EXPECT_EQ(2, silentLookups.load());
}

}  // namespace
}  // namespace platform
