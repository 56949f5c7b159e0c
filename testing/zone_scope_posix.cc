/*
 * Changes TZ for the whole process, then calls tzset(), since localtime_r() need not reread the
 * variable.
 */
#include <stdlib.h>  // setenv(), unsetenv()
#include <time.h>    // tzset()

#include "testing/zone_scope.h"

namespace testing_support {

void setTimeZone(const char* zone) {
  if (zone != nullptr) {
    setenv("TZ", zone, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace testing_support
