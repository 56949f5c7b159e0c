#pragma once

#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/access_probe.h"

namespace testing_support {

/// Access times as a map of path to seconds. A path that is missing from times
/// (not found) or listed in unreadable (permission denied) cannot be read.
/// Records every probe, watch and discard.
class FakeAccessProbe : public platform::AccessProbe {
 public:
  bool watchDirectory(const std::string& dir) override;
  void discardEvents() override {
    ++discards;
    probesAtLastDiscard = probes.size();
  }
  platform::Result lastAccessTime(const std::string& path, std::time_t* seconds) override;
  std::string takeNotice() override;

  std::map<std::string, std::time_t> times;
  std::set<std::string> unreadable;
  /// Directories whose watch fails.
  std::set<std::string> unwatchable;
  /// The notice that takeNotice() hands out once.
  std::string notice;

  std::vector<std::string> probes;
  std::vector<std::string> watched;
  int discards = 0;
  /// Number of probes made when the last discard happened.
  std::size_t probesAtLastDiscard = 0;
};

}  // namespace testing_support
