#include <stdlib.h>  // _putenv_s()
#include <time.h>    // _tzset()

#include "testing/zone_scope.h"

namespace testing_support {

void setTimeZone(const char* zone) {
  // An empty value removes the variable.
  _putenv_s("TZ", zone != nullptr ? zone : "");
  _tzset();
}

}  // namespace testing_support
