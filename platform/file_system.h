#pragma once

#include <string>
#include <vector>

namespace platform {

/// One entry of a directory listing.
struct DirEntry {
  std::string name;
  bool isDirectory = false;
};

/// Files and directories as the watcher and the generator use them. Paths are
/// local paths with the platform's separator.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// Fills entries with the entries of dir, in the order the system lists them,
  /// "." and ".." included where the system lists them. false when dir cannot be
  /// searched (missing, unreadable); entries is then empty.
  virtual bool listDirectory(const std::string& dir, std::vector<DirEntry>* entries) = 0;
  /// Opens the file for reading and closes it at once; true when it opened.
  virtual bool canOpenForReading(const std::string& path) = 0;
  /// Deletes the file; false when it did not exist or could not be deleted.
  virtual bool deleteFile(const std::string& path) = 0;
  /// Appends data at the end of the file, creating it, in one write, so that two
  /// threads appending at once never split or overwrite each other's data.
  /// false when the file cannot be opened. Any thread.
  virtual bool appendToFile(const std::string& path, const std::string& data) = 0;
  /// Reads the whole file into content; false when it cannot be opened or read.
  virtual bool readFile(const std::string& path, std::string* content) = 0;
  /// Creates or truncates the file and writes content; false on any failure.
  virtual bool writeFile(const std::string& path, const std::string& content) = 0;
  /// Renames from to to, replacing a file at to in one step where the system can
  /// (readers see the old file or the new one, never a mix). false on failure;
  /// from is then left as it was. The default copies and deletes.
  virtual bool renameFile(const std::string& from, const std::string& to) {
    std::string content;
    return readFile(from, &content) && writeFile(to, content) && deleteFile(from);
  }
};

/// The machine's file system; lives as long as the process.
FileSystem& systemFileSystem();

}  // namespace platform
