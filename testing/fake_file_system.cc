/*
 * Plays a file system out of one flat map of full paths. Directories exist as prefixes of file
 * paths or as names added by hand, so a listing cuts strings instead of walking a tree. Deletes
 * and renames are logged before their checks, so refused attempts show up as well.
 */
#include "testing/fake_file_system.h"

#include "testing/fake_reasons.h"

namespace testing_support {
namespace {

using platform::Result;

// The name of the first path element below dir, or empty when path is not below it.
std::string childName(const std::string& dir, const std::string& path, char separator, bool* isDir) {
  // With '/' as separator, dir "a" and path "a/b/c" give "b" as a directory, and "a/f" gives "f"
  // as a file. Ending the prefix with the separator keeps "ab/f" from counting as below "a".
  std::string prefix = dir + separator;
  if (path.compare(0, prefix.size(), prefix) != 0) return std::string();
  std::string rest = path.substr(prefix.size());
  std::size_t cut = rest.find(separator);
  *isDir = cut != std::string::npos;
  return *isDir ? rest.substr(0, cut) : rest;
}

}  // namespace

Result FakeFileSystem::listDirectory(const std::string& dir, std::vector<platform::DirEntry>* entries) {
  entries->clear();
  // An added directory is found even when nothing lies below it.
  bool found = directories.count(dir) > 0;
  std::set<std::string> seen;
  auto offer = [&](const std::string& path, bool forceDir) {
    bool isDir = false;
    std::string name = childName(dir, path, separator, &isDir);
    if (name.empty()) return;
    found = true;
    // Several files below one subdirectory offer the same name, and the set lets it into the
    // listing once.
    if (seen.insert(name).second) entries->push_back({name, isDir || forceDir});
  };
  for (const auto& file : files) offer(file.first, false);
  for (const auto& sub : directories) offer(sub, true);
  return found ? Result::success() : fakeNotFound();
}

Result FakeFileSystem::canOpenForReading(const std::string& path) {
  if (files.count(path) == 0) return fakeNotFound();
  return unreadable.count(path) == 0 ? Result::success() : fakeDenied();
}

Result FakeFileSystem::deleteFile(const std::string& path) {
  deleted.push_back(path);
  if (files.count(path) == 0) return fakeNotFound();
  if (unwritable.count(path) > 0) return fakeDenied();
  files.erase(path);
  return Result::success();
}

Result FakeFileSystem::appendToFile(const std::string& path, const std::string& data) {
  if (unwritable.count(path) > 0) return fakeDenied();
  // Indexing creates a missing file, so an append to a new path starts from empty content.
  files[path] += data;
  return Result::success();
}

Result FakeFileSystem::readFile(const std::string& path, std::string* content) {
  content->clear();
  Result opened = canOpenForReading(path);
  if (opened) *content = files[path];
  return opened;
}

Result FakeFileSystem::writeFile(const std::string& path, const std::string& content) {
  if (unwritable.count(path) > 0) return fakeDenied();
  files[path] = content;
  return Result::success();
}

Result FakeFileSystem::renameFile(const std::string& from, const std::string& to) {
  renamed.emplace_back(from, to);
  auto source = files.find(from);
  if (source == files.end()) return fakeNotFound();
  if (unwritable.count(to) > 0) return fakeDenied();
  // Inserting into a std::map leaves source valid. Existing content at the target is replaced.
  files[to] = source->second;
  files.erase(from);
  return Result::success();
}

}  // namespace testing_support
