#pragma once

#include <sys/stat.h>  // lstat()

#include <cerrno>
#include <string>

#include "platform/result.h"
#include "platform/system_error.h"

namespace platform {

// The programs' own files (the log, the lock, the job, result and playlist
// files) are opened with O_NOFOLLOW: whoever may write their folder must not be
// able to point them, through a symbolic link, at a file elsewhere that the
// program's user may write. The system then answers ELOOP, which this says in
// plain words.
inline Result openFailure(const std::string& path, int error) {
  struct stat info {};
  if (error == ELOOP && lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
    return Result::failure(Outcome::kFailed, "it is a symbolic link, which is not followed (remove it)");
  }
  return systemErrorResult(error);
}

}  // namespace platform
