#include "platform/bounded_lookup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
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

}  // namespace
}  // namespace platform
