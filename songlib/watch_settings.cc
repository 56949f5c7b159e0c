/*
 * Reads the watch's settings from the catalog and turns them into the units the watch runs with.
 * readWatchSettings asks numberSetting for one key after the other and stops at the first catalog
 * error. A bad value is no error: it gives the default.
 */
#include "songlib/watch_settings.h"

#include <string>

namespace songlib {

const char kWatchQuietKey[] = "watch.quiet";
const char kWatchRescanKey[] = "watch.rescan";
const char kWatchJobsKey[] = "watch.jobs";

namespace {

// The whole number of key from low to high, or fallback.
Status numberSetting(Catalog& catalog, const char* key, int low, int high, int fallback, int* value) {
  std::string text;
  bool found = false;
  Status status = catalog.setting(key, &text, &found);
  *value = fallback;
  if (!status.ok || !found) return status;
  try {
    std::size_t used = 0;
    const int number = std::stoi(text, &used);
    // used tells where the number ended, so "10s" is refused. stoi throws when there is no number
    // or it overflows, and the fallback stays.
    if (used == text.size() && number >= low && number <= high) *value = number;
  } catch (const std::exception&) {
  }
  return status;
}

}  // namespace

Status readWatchSettings(Catalog& catalog, WatchSettings* settings) {
  int quiet = 0, rescan = 0, jobs = 0;
  Status status = numberSetting(catalog, kWatchQuietKey, 1, kMaxWatchQuietSeconds, kDefaultWatchQuietSeconds, &quiet);
  if (status.ok) {
    status = numberSetting(catalog, kWatchRescanKey, 1, kMaxWatchRescanMinutes, kDefaultWatchRescanMinutes, &rescan);
  }
  if (status.ok) status = numberSetting(catalog, kWatchJobsKey, 1, kMaxWatchJobs, kDefaultWatchJobs, &jobs);
  if (!status.ok) return status;
  // Set only once all three are read; the largest product, 1440 * 60000, fits 32 bits.
  settings->quietMs = static_cast<std::uint32_t>(quiet) * 1000u;
  settings->rescanMs = static_cast<std::uint32_t>(rescan) * 60000u;
  settings->jobs = static_cast<unsigned>(jobs);
  return status;
}

}  // namespace songlib
