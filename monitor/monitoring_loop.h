#pragma once

#include <cstdint>

#include "monitor/monitor.h"

namespace monitor {

/// Body of the monitoring thread: creates and publishes ctx.stopEvent, scans,
/// checks and takes the baseline, polls until the stop event is set, then drops
/// the event. Returns 0.
int monitoringThreadMain(Monitor& monitor);

/// Waits AccessTimePollInterval ms on ctx.stopEvent, then makes one pass, until a
/// wait reports the event set. A wait that fails is replaced by a sleep of the
/// interval, so the loop neither spins nor misses a later stop.
void monitorFiles(Monitor& monitor);

/// One poll pass: every file whose seconds value is not 0 and differs from its
/// "accessTime" goes to logAccess and then has the new value stored; afterwards
/// the sequence's handlePlaylistUI runs once.
void monitorPass(Monitor& monitor);

/// Logs "<time> - ACCESS: <file name>" for the file path with seconds value t,
/// then hands the path to the sequence's trigger test.
void logAccess(Monitor& monitor, std::int32_t t, const char* path);

}  // namespace monitor
