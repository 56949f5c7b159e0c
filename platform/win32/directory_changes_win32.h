#pragma once

#include <windows.h>  // HANDLE, OVERLAPPED, DWORD

#include <string>
#include <vector>

namespace platform {

/// The changes the system reports of the entries directly in one directory
/// (ReadDirectoryChangesW): last-access times, names, attributes, last-write
/// times and sizes. Only the directory's own entries: under Wine a watch of a
/// whole tree reports nothing below the subdirectories that existed when it
/// began. Reports are read without blocking. Used by one thread.
class DirectoryChanges {
 public:
  DirectoryChanges() = default;
  ~DirectoryChanges();
  DirectoryChanges(const DirectoryChanges&) = delete;
  DirectoryChanges& operator=(const DirectoryChanges&) = delete;

  /// Starts the reports for dir. 0 on success, else the system's error code.
  DWORD start(const std::string& dir);
  /// The directory given to start().
  const std::string& dir() const { return dir_; }
  /// Appends the path of each file or directory named by the reports that came
  /// since the last call: dir as given to start(), one backslash and the name,
  /// in the ANSI code page. Sets overflowed when the system dropped reports
  /// (the names are then incomplete). 0 while the reports go on, else the
  /// system's error code: they ended (the directory was removed or moved).
  DWORD take(std::vector<std::string>* paths, bool* overflowed);

 private:
  DWORD request();
  void appendNames(DWORD bytes, std::vector<std::string>* paths) const;

  std::string dir_;
  HANDLE directory_ = INVALID_HANDLE_VALUE;
  HANDLE event_ = nullptr;
  OVERLAPPED overlapped_{};
  bool pending_ = false;
  // DWORD-aligned, as the system writes FILE_NOTIFY_INFORMATION records into
  // it; 8 KiB name about a hundred files between two passes, and more are an
  // overflow, which costs one pass over every file.
  std::vector<DWORD> buffer_ = std::vector<DWORD>(2 * 1024);
};

}  // namespace platform
