#pragma once

#include <cstdint>

#include "songlib/catalog.h"

namespace songlib {

/// Setting keys of the library watch, kept in the catalog (songlib set).
extern const char kWatchQuietKey[];   ///< seconds without change before a place is read
extern const char kWatchRescanKey[];  ///< minutes between looks at a root that cannot be followed
extern const char kWatchJobsKey[];    ///< analysis workers
constexpr int kDefaultWatchQuietSeconds = 10;
constexpr int kMaxWatchQuietSeconds = 3600;
constexpr int kDefaultWatchRescanMinutes = 15;
constexpr int kMaxWatchRescanMinutes = 24 * 60;
constexpr int kDefaultWatchJobs = 2;
constexpr int kMaxWatchJobs = 64;

/// How the library watch runs.
struct WatchSettings {
  std::uint32_t quietMs = kDefaultWatchQuietSeconds * 1000;
  std::uint32_t rescanMs = kDefaultWatchRescanMinutes * 60000;
  unsigned jobs = kDefaultWatchJobs;
};

/// The watch's settings from the catalog; a key unset or out of its range gives
/// its default.
Status readWatchSettings(Catalog& catalog, WatchSettings* settings);

}  // namespace songlib
