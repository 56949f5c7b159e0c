#pragma once

#include <windows.h>  // DWORD

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

/// What one look at a folder tells of a file in it, without opening the file:
/// its times (100 ns since 1601), size, attributes and file number.
struct ListedFile {
  std::int64_t lastAccess = 0;
  std::int64_t lastWrite = 0;
  std::int64_t change = 0;
  std::int64_t size = 0;
  std::uint64_t fileId = 0;
  DWORD attributes = 0;

  bool operator==(const ListedFile& other) const {
    return lastAccess == other.lastAccess && lastWrite == other.lastWrite && change == other.change &&
           size == other.size && fileId == other.fileId && attributes == other.attributes;
  }
  bool operator!=(const ListedFile& other) const { return !(*this == other); }
};

/// Reads the entries directly in folder dir in one pass over the folder
/// (FileIdBothDirectoryInfo), and calls visit with the name of each entry that
/// is not a directory (in the ANSI code page, as FindFirstFileA gives it) and
/// what the folder says of it. buffer is working space kept between calls.
/// Neither the files nor their access times are touched. 0 on success, else the
/// system's error code (the folder cannot be opened or read). Any thread.
DWORD listFolder(const std::string& dir, std::vector<DWORD>* buffer,
                 const std::function<void(const std::string& name, const ListedFile& file)>& visit);

}  // namespace platform
