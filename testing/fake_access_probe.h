#pragma once

#include <cstdint>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/access_probe.h"

namespace testing_support {

/// Access times as a map of path to seconds, with their change marks. A path that is missing from times
/// (not found) or listed in unreadable (permission denied) cannot be read.
/// Records every probe, watch and discard.
class FakeAccessProbe : public platform::AccessProbe {
 public:
  bool watchDirectory(const std::string& dir) override;
  void watchClosely(const std::string& path) override { closely.push_back(path); }
  void discardEvents() override {
    ++discards;
    probesAtLastDiscard = probes.size();
    accessed.clear();
  }
  platform::Result probeFile(const std::string& path, platform::ProbedFile* file) override;
  /// Records the path; fails for the paths in unsettable, else sets the path's
  /// time back by rearmSeconds and adds 1 to its change mark.
  platform::Result rearmAccessTime(const std::string& path) override;
  std::string takeNotice() override;
  void beginPass(bool everyFile) override { passes.push_back(everyFile); }
  bool takeAccessedFiles(std::vector<std::string>* paths) override;
  bool pollsClosely() const override { return readsOfCloselyUnreported; }
  /// Records the time-out, then waits on stop as a probe that polls does; a
  /// probe told of accesses ends the wait at once while it has files to name
  /// or dropped is set.
  platform::WaitResult waitForAccess(platform::StopEvent& stop, std::uint32_t timeoutMs) override {
    waits.push_back(timeoutMs);
    if (toldOfAccesses && (!accessed.empty() || dropped)) return stop.wait(0);
    return stop.wait(timeoutMs);
  }

  std::map<std::string, std::time_t> times;
  /// Change marks by path; 0 for a path not listed.
  std::map<std::string, std::uint64_t> changeMarks;
  std::set<std::string> unreadable;
  /// Files whose access time may not be set back.
  std::set<std::string> unsettable;
  std::time_t rearmSeconds = 7200;
  /// The paths given to rearmAccessTime, in order.
  std::vector<std::string> rearmed;
  /// Directories whose watch fails.
  std::set<std::string> unwatchable;
  /// The notice that takeNotice() hands out once.
  std::string notice;
  /// false: a probe that polls (takeAccessedFiles() always false). true: one told
  /// of accesses, whose takeAccessedFiles() hands out and empties accessed, and
  /// answers false once after dropped is set (clearing it).
  bool toldOfAccesses = false;
  std::vector<std::string> accessed;
  bool dropped = false;
  /// true: a probe told of changes but not of reads (pollsClosely()), whose
  /// complete answers of takeAccessedFiles() also name the paths in closely.
  bool readsOfCloselyUnreported = false;
  /// The argument of each beginPass(), in order.
  std::vector<bool> passes;

  std::vector<std::string> probes;
  /// Number of takeAccessedFiles() calls.
  int takes = 0;
  /// Time-outs of the waits made through the probe.
  std::vector<std::uint32_t> waits;
  std::vector<std::string> watched;
  /// The paths given to watchClosely, in order.
  std::vector<std::string> closely;
  int discards = 0;
  /// Number of probes made when the last discard happened.
  std::size_t probesAtLastDiscard = 0;
};

}  // namespace testing_support
