#include "testing/fake_access_probe.h"

namespace testing_support {

bool FakeAccessProbe::watchDirectory(const std::string& dir) {
  watched.push_back(dir);
  return unwatchable.count(dir) == 0;
}

bool FakeAccessProbe::lastAccessTime(const std::string& path, std::time_t* seconds) {
  probes.push_back(path);
  auto found = times.find(path);
  if (found == times.end() || unreadable.count(path) > 0) return false;
  *seconds = found->second;
  return true;
}

std::string FakeAccessProbe::takeNotice() {
  std::string taken;
  taken.swap(notice);
  return taken;
}

}  // namespace testing_support
