/*
 * Saves TZ, sets another zone and on destruction restores the old state, including "not set".
 */
#include "testing/zone_scope.h"

#include <cstdlib>

namespace testing_support {

ZoneScope::ZoneScope(const char* zone) {
  const char* old = std::getenv("TZ");
  hadOld_ = old != nullptr;
  // Copied because changing the environment can invalidate getenv()'s pointer.
  if (hadOld_) old_ = old;
  setTimeZone(zone);
}

ZoneScope::~ZoneScope() { setTimeZone(hadOld_ ? old_.c_str() : nullptr); }

}  // namespace testing_support
