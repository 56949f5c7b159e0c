#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/result.h"

namespace platform {

/// A file opened only to read, read at any offset: no position is shared between
/// reads, so that reading where another read left off or far from it costs one
/// call of the system each. Other programs may write, rename and delete the file
/// meanwhile. One thread at a time.
class ReadOnlyFile {
 public:
  virtual ~ReadOnlyFile() = default;
  /// The file's size in bytes when it was opened.
  virtual std::int64_t size() const = 0;
  /// Reads up to length bytes at offset into buffer; the bytes read, fewer only
  /// at the end of the file (0 at or past it), or -1 when the system fails.
  virtual std::int64_t readAt(std::int64_t offset, char* buffer, std::int64_t length) = 0;
};

/// Opens the file at path (UTF-8) to read; a named pipe or a device is never
/// waited for: it is refused, as a folder is, with the system's reason. On
/// failure file is null.
Result openReadOnlyFile(const std::string& path, std::unique_ptr<ReadOnlyFile>* file);

}  // namespace platform
