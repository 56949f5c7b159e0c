/*
 * Wires the fakes, or the services handed in instead, into one event log and one watcher context.
 */
#include "testing/test_watcher.h"

namespace testing_support {

// log and ctx must get the same file system. Members are initialised in declaration order, so the
// fakes have to stay declared before both.
TestWatcher::TestWatcher(platform::FileSystem* otherFiles, platform::AccessProbe* otherProbe,
                         platform::Network* otherNetwork)
    : log(clock, otherFiles != nullptr ? *otherFiles : files),
      ctx({clock, otherFiles != nullptr ? *otherFiles : files, otherProbe != nullptr ? *otherProbe : probe,
           otherNetwork != nullptr ? *otherNetwork : network, processes},
          log) {
  log.setSink(&captured);
  log.setViewHidden(false);
}

}  // namespace testing_support
