/*
 * Sets the access time by path through utimensat(), where UTIME_OMIT keeps the modification time
 * as it is.
 */
#include <fcntl.h>     // AT_FDCWD
#include <sys/stat.h>  // utimensat()

#include "testing/file_times.h"

namespace testing_support {

bool setLastAccessTime(const std::string& path, std::time_t seconds) {
  timespec times[2] = {{seconds, 0}, {0, UTIME_OMIT}};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

}  // namespace testing_support
