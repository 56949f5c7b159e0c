#pragma once

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"
#include "platform/paths.h"

namespace testing_support {

/// Files as a map of path to content. Directories are listed from the paths of
/// the files below them (in path order) plus the ones added with addDirectory.
/// Paths in unreadable cannot be opened or read and paths in unwritable cannot
/// be written (permission denied); missing paths are not found. Records what was
/// deleted and renamed.
class FakeFileSystem : public platform::FileSystem {
 public:
  platform::Result listDirectory(const std::string& dir, std::vector<platform::DirEntry>* entries) override;
  platform::Result canOpenForReading(const std::string& path) override;
  platform::Result deleteFile(const std::string& path) override;
  platform::Result appendToFile(const std::string& path, const std::string& data) override;
  platform::Result readFile(const std::string& path, std::string* content) override;
  platform::Result writeFile(const std::string& path, const std::string& content) override;
  platform::Result renameFile(const std::string& from, const std::string& to) override;

  void addDirectory(const std::string& dir) { directories.insert(dir); }

  std::map<std::string, std::string> files;
  std::set<std::string> directories;
  std::set<std::string> unreadable;
  std::set<std::string> unwritable;
  std::vector<std::string> deleted;
  /// Every rename asked for, as {from, to}.
  std::vector<std::pair<std::string, std::string>> renamed;
  /// The separator of its paths: the platform's, as the watcher joins paths with it.
  char separator = platform::kPathSeparator;
};

}  // namespace testing_support
