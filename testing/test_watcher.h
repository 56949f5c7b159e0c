#pragma once

#include <string>
#include <vector>

#include "core/context.h"
#include "core/event_log.h"
#include "testing/captured_lines.h"
#include "testing/fake_access_probe.h"
#include "testing/fake_clock.h"
#include "testing/fake_file_system.h"
#include "testing/fake_network.h"
#include "testing/fake_process_runner.h"

namespace testing_support {

/// A watcher context over a fake of every service, whose log lines are kept,
/// without their stamps, in lines(). A test may hand in another file system,
/// probe or network (the machine's, for a contract test); the fake one is then
/// unused.
class TestWatcher {
 public:
  TestWatcher() : TestWatcher(nullptr, nullptr, nullptr) {}
  explicit TestWatcher(platform::FileSystem& files) : TestWatcher(&files, nullptr, nullptr) {}
  TestWatcher(platform::FileSystem& files, platform::AccessProbe& probe) : TestWatcher(&files, &probe, nullptr) {}
  explicit TestWatcher(platform::Network& network) : TestWatcher(nullptr, nullptr, &network) {}

  const std::vector<std::string>& lines() const { return captured.lines; }

  FakeClock clock;
  FakeFileSystem files;
  FakeAccessProbe probe;
  FakeNetwork network;
  FakeProcessRunner processes;
  CapturedLines captured;
  core::EventLog log;
  core::WatcherContext ctx;

 private:
  TestWatcher(platform::FileSystem* otherFiles, platform::AccessProbe* otherProbe, platform::Network* otherNetwork);
};

}  // namespace testing_support
