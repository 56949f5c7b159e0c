#include "testing/fake_file_system.h"

namespace testing_support {
namespace {

// The name of the first path element below dir, or empty when path is not below it.
std::string childName(const std::string& dir, const std::string& path, char separator, bool* isDir) {
  std::string prefix = dir + separator;
  if (path.compare(0, prefix.size(), prefix) != 0) return std::string();
  std::string rest = path.substr(prefix.size());
  std::size_t cut = rest.find(separator);
  *isDir = cut != std::string::npos;
  return *isDir ? rest.substr(0, cut) : rest;
}

}  // namespace

bool FakeFileSystem::listDirectory(const std::string& dir, std::vector<platform::DirEntry>* entries) {
  entries->clear();
  bool found = directories.count(dir) > 0;
  std::set<std::string> seen;
  auto offer = [&](const std::string& path, bool forceDir) {
    bool isDir = false;
    std::string name = childName(dir, path, separator, &isDir);
    if (name.empty()) return;
    found = true;
    if (seen.insert(name).second) entries->push_back({name, isDir || forceDir});
  };
  for (const auto& file : files) offer(file.first, false);
  for (const auto& sub : directories) offer(sub, true);
  return found;
}

bool FakeFileSystem::canOpenForReading(const std::string& path) {
  return files.count(path) > 0 && unreadable.count(path) == 0;
}

bool FakeFileSystem::deleteFile(const std::string& path) {
  deleted.push_back(path);
  return files.erase(path) > 0;
}

bool FakeFileSystem::appendToFile(const std::string& path, const std::string& data) {
  if (unwritable.count(path) > 0) return false;
  files[path] += data;
  return true;
}

bool FakeFileSystem::readFile(const std::string& path, std::string* content) {
  content->clear();
  if (!canOpenForReading(path)) return false;
  *content = files[path];
  return true;
}

bool FakeFileSystem::writeFile(const std::string& path, const std::string& content) {
  if (unwritable.count(path) > 0) return false;
  files[path] = content;
  return true;
}

bool FakeFileSystem::renameFile(const std::string& from, const std::string& to) {
  renamed.emplace_back(from, to);
  auto source = files.find(from);
  if (source == files.end() || unwritable.count(to) > 0) return false;
  files[to] = source->second;
  files.erase(from);
  return true;
}

}  // namespace testing_support
