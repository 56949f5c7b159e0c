/*
 * Returns the context's probe, or creates one on first use and keeps it.
 */
#include "monitor/monitor.h"

namespace monitor {

platform::AccessProbe& Monitor::probe() {
  if (ctx.accessProbe != nullptr) return *ctx.accessProbe;
  if (!ownProbe_) ownProbe_ = platform::createAccessProbe();
  return *ownProbe_;
}

}  // namespace monitor
