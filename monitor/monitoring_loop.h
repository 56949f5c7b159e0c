#pragma once

#include <cstdint>

#include "monitor/monitor.h"

namespace monitor {

/// Body of the monitoring thread: creates and publishes ctx.stopEvent, scans,
/// checks and takes the baseline, polls until the stop event is set, then drops
/// the event. Returns 0.
int monitoringThreadMain(Monitor& monitor);

/// Waits AccessTimePollInterval ms on ctx.stopEvent, then makes one pass, until a
/// wait reports the event set. The probe ends a wait early when a watched file
/// is opened (see AccessProbe::waitForAccess). At rest (the probe named the
/// files read at the last pass, and no sequence runs) the wait lasts until the
/// next full pass is due instead, unless the probe is not told of the
/// triggers' reads (AccessProbe::pollsClosely): then the triggers are looked at
/// after every poll interval. A wait that fails is replaced by
/// a sleep of the interval, so the loop neither spins nor misses a later stop.
void monitorFiles(Monitor& monitor);

/// One poll pass: every file probed whose seconds value is not 0 and differs
/// from its "accessTime" while its change mark is the one stored (a read) goes to
/// logAccess, in table order; each such value is then stored with its mark, the
/// others too (a write or a new file sets the baseline); afterwards the sequence's handlePlaylistUI runs once. The pass
/// probes every file when takeFullPass says so, else only the files the probe
/// named (those reported, and the triggers where their reads are not).
void monitorPass(Monitor& monitor);

/// Takes the probe's report of accessed files into monitor.accessedPaths and
/// logs its notices; true when this pass must probe every file instead: the
/// probe cannot name them (it polls, a directory is not watched, reports were
/// lost), or AccessTimeFullPassInterval ms have passed since the last such pass
/// (every pass when that setting is 0 or less).
bool takeFullPass(Monitor& monitor);

/// Logs "<time> - ACCESS: <file name>" for the file path with seconds value t,
/// then hands the path to the sequence's trigger test.
void logAccess(Monitor& monitor, std::int32_t t, const char* path);

}  // namespace monitor
