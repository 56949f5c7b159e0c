#pragma once

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/event_log.h"
#include "monitor/monitor.h"
#include "testing/fake_access_probe.h"
#include "testing/fake_clock.h"
#include "testing/fake_file_system.h"

namespace monitor {

/// The log view's lines without their time stamps.
class CapturedLines : public core::LogSink {
 public:
  void addLine(const std::string& line) override {
    std::size_t cut = line.find("] ");
    lines.push_back(cut == std::string::npos ? line : line.substr(cut + 2));
  }
  std::vector<std::string> lines;
};

/// A watcher context over a fake clock, the given file system and a fake probe,
/// whose log lines are captured.
struct TestWatcher {
  explicit TestWatcher(platform::FileSystem& files) : log(clock, files), ctx(clock, files, log) {
    log.setSink(&captured);
    log.setViewHidden(false);
    ctx.accessProbe = &probe;
  }
  const std::vector<std::string>& lines() const { return captured.lines; }

  testing_support::FakeClock clock;
  testing_support::FakeAccessProbe probe;
  CapturedLines captured;
  core::EventLog log;
  core::WatcherContext ctx;
};

/// Sets the zone of local time for one test and puts the old one back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    const char* old = std::getenv("TZ");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ZoneScope() {
    if (hadOld_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  bool hadOld_ = false;
  std::string old_;
};

}  // namespace monitor
