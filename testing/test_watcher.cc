#include "testing/test_watcher.h"

namespace testing_support {

TestWatcher::TestWatcher(platform::FileSystem* otherFiles, platform::Network* otherNetwork)
    : log(clock, otherFiles != nullptr ? *otherFiles : files),
      ctx(clock, otherFiles != nullptr ? *otherFiles : files, log) {
  log.setSink(&captured);
  log.setViewHidden(false);
  ctx.accessProbe = &probe;
  ctx.network = otherNetwork != nullptr ? otherNetwork : &network;
  ctx.processes = &processes;
}

}  // namespace testing_support
