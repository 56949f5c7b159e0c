#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/network.h"

namespace platform {

/// Most lookups that may wait on their own threads at once; a lookup asked for
/// beyond them times out at once (the name service has not answered the others).
/// lookupHostWithin makes at most one at a time for each host, so that this
/// many player folders named by names that do not resolve leave room for others.
constexpr int kMostWaitingLookups = 64;

/// Runs lookup, a blocking host lookup of the system, on a thread of its own and
/// waits at most timeoutMs for its answer: the answer, or one with timedOut set when
/// none came in time. A lookup that has not answered goes on by itself and its
/// answer is dropped. Without a thread to be had, lookup runs on this one.
HostLookup lookupWithin(const std::function<HostLookup()>& lookup, std::uint32_t timeoutMs);

/// Network::lookupHostWithin for a system whose blocking lookup is resolve: a
/// dotted address is answered at once, without the name service; a name on a
/// thread of its own, as lookupWithin does, except that a name whose lookup is
/// still under way (its letters' case aside) is not looked up again: its caller
/// waits at most timeoutMs for that lookup's answer. Any thread.
HostLookup lookupHostWithin(const std::string& host, std::uint32_t timeoutMs,
                            HostLookup (*resolve)(const std::string& host));

}  // namespace platform
