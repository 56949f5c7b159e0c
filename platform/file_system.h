#pragma once

#include <string>
#include <vector>

#include "platform/result.h"

namespace platform {

/// One entry of a directory listing.
struct DirEntry {
  std::string name;
  /// A directory, or a link that leads to one.
  bool isDirectory = false;
  /// A symbolic link (on Windows also a junction or another reparse point).
  bool isLink = false;
};

/// Files and directories as the watcher and the generator use them. Paths are
/// local paths with the platform's separator. Every operation answers with its
/// outcome and, when it failed, the system's reason; kNotFound when the file (or
/// a directory on its path) does not exist. appendToFile and writeFile never
/// follow a symbolic link (or another kind of link) that is the path itself: they
/// fail, and the file it points to stays as it was, so that whoever may write a
/// program's folder cannot make it write elsewhere; nor do they wait for a reader
/// of a named pipe put in a file's place.
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  /// Fills entries with the entries of dir, in the order the system lists them,
  /// "." and ".." included where the system lists them. Fails when dir cannot be
  /// searched (missing, unreadable); entries is then empty.
  virtual Result listDirectory(const std::string& dir, std::vector<DirEntry>* entries) = 0;
  /// Opens the file for reading and closes it at once.
  virtual Result canOpenForReading(const std::string& path) = 0;
  /// Deletes the file; kNotFound when it did not exist.
  virtual Result deleteFile(const std::string& path) = 0;
  /// Deletes the file only when it is a plain file: a device (such as /dev/null
  /// named as a log), a pipe, a symbolic link or a folder at path stays, and the
  /// answer is kFailed. The default, for systems without such files, deletes.
  virtual Result deletePlainFile(const std::string& path) { return deleteFile(path); }
  /// Appends data at the end of the file, creating it, in one write, so that two
  /// threads appending at once never split or overwrite each other's data. Any
  /// thread.
  virtual Result appendToFile(const std::string& path, const std::string& data) = 0;
  /// Reads the whole file into content; fails when it cannot be opened or read.
  virtual Result readFile(const std::string& path, std::string* content) = 0;
  /// Creates or truncates the file and writes content; fails on any failure of
  /// the open, the writes or the close.
  virtual Result writeFile(const std::string& path, const std::string& content) = 0;
  /// Renames from to to, replacing a file at to in one step where the system can
  /// (readers see the old file or the new one, never a mix). On failure from is
  /// left as it was. The default copies and deletes.
  virtual Result renameFile(const std::string& from, const std::string& to) {
    std::string content;
    Result result = readFile(from, &content);
    if (result) result = writeFile(to, content);
    if (result) result = deleteFile(from);
    return result;
  }
  /// renameFile, but only when from is a plain file (as deletePlainFile tells
  /// them apart): anything else at from stays, and the answer is kFailed. The
  /// default, for systems without such files, renames.
  virtual Result renamePlainFile(const std::string& from, const std::string& to) { return renameFile(from, to); }
};

/// The machine's file system; lives as long as the process.
FileSystem& systemFileSystem();

}  // namespace platform
