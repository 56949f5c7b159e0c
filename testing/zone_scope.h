#pragma once

#include <string>

namespace testing_support {

/// Sets the zone of local time (TZ) of the C library for one test and puts the
/// old one back. On Windows the C library takes "UTC" and zones of the form
/// "CET-1CEST" (daylight saving then follows the library's own rule), and the
/// system's conversion of file times keeps the zone Windows is set to.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone);
  ~ZoneScope();
  ZoneScope(const ZoneScope&) = delete;
  ZoneScope& operator=(const ZoneScope&) = delete;

 private:
  bool hadOld_ = false;
  std::string old_;
};

/// Sets TZ to zone (unsets it when zone is null) and makes the C library read it.
void setTimeZone(const char* zone);

}  // namespace testing_support
