/*
 * Answers a probe's questions from maps and sets that the test fills, and records the calls.
 * Rearming a path changes its entries in times and changeMarks, so the next successful probeFile()
 * of it gives the older time and the raised mark.
 */
#include "testing/fake_access_probe.h"

#include "testing/fake_reasons.h"

namespace testing_support {

bool FakeAccessProbe::watchDirectory(const std::string& dir) {
  watched.push_back(dir);
  return unwatchable.count(dir) == 0;
}

platform::Result FakeAccessProbe::probeFile(const std::string& path, platform::ProbedFile* file) {
  probes.push_back(path);
  auto found = times.find(path);
  // Being absent from times comes first: such a path is not found even when unreadable lists it
  // too.
  if (found == times.end()) return fakeNotFound();
  if (unreadable.count(path) > 0) return fakeDenied();
  file->accessSeconds = found->second;
  auto mark = changeMarks.find(path);
  file->changeMark = mark == changeMarks.end() ? 0 : mark->second;
  return platform::Result::success();
}

platform::Result FakeAccessProbe::rearmAccessTime(const std::string& path) {
  rearmed.push_back(path);
  if (unsettable.count(path) > 0) return fakeDenied();
  times[path] -= rearmSeconds;
  ++changeMarks[path];
  return platform::Result::success();
}

bool FakeAccessProbe::takeAccessedFiles(std::vector<std::string>* paths) {
  ++takes;
  paths->clear();
  bool complete = toldOfAccesses && !dropped;
  // An incomplete answer leaves paths empty and still discards the names waiting in accessed.
  if (complete) paths->swap(accessed);
  if (complete && readsOfCloselyUnreported) paths->insert(paths->end(), closely.begin(), closely.end());
  accessed.clear();
  dropped = false;
  return complete;
}

std::string FakeAccessProbe::takeNotice() {
  std::string taken;
  taken.swap(notice);
  return taken;
}

}  // namespace testing_support
