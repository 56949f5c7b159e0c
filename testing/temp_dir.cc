#include "testing/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "testing/directory_link.h"

namespace testing_support {

TempDir::TempDir() {
  std::random_device random;
  auto base = std::filesystem::temp_directory_path();
  for (;;) {
    auto candidate = base / ("sentrel-test-" + std::to_string(random()));
    // False means a directory of that name already exists, so the loop draws another number; other
    // failures throw.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate.u8string();
      return;
    }
  }
}

namespace {

// Removes dir and what it holds, links removed as links: never what they lead
// to (the system's own remove_all follows links to folders on Windows). What
// cannot be removed is left.
void removeTree(const std::filesystem::path& dir) {
  std::error_code ignored;
  std::filesystem::permissions(dir, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::vector<std::filesystem::path> children;
  std::error_code listing;
  for (std::filesystem::directory_iterator it(dir, listing), end; !listing && it != end; it.increment(listing)) {
    children.push_back(it->path());
  }
  // Links first: under Wine a link whose folder is gone no longer shows as one.
  std::stable_partition(children.begin(), children.end(), [](const std::filesystem::path& p) { return isLink(p); });
  for (const std::filesystem::path& child : children) {
    if (isLink(child)) {
      removeLink(child);
    } else if (std::filesystem::is_directory(std::filesystem::symlink_status(child, ignored))) {
      removeTree(child);
    } else {
      // A read-only file cannot be removed on Windows.
      std::filesystem::permissions(child, std::filesystem::perms::owner_write, std::filesystem::perm_options::add,
                                   ignored);
      std::filesystem::remove(child, ignored);
    }
  }
  std::filesystem::remove(dir, ignored);
}

}  // namespace

TempDir::~TempDir() { removeTree(std::filesystem::u8path(path_)); }

std::string TempDir::file(const std::string& name) const {
  return (std::filesystem::u8path(path_) / std::filesystem::u8path(name)).make_preferred().u8string();
}

std::string TempDir::write(const std::string& name, const std::string& content) const {
  std::filesystem::path target = std::filesystem::u8path(path_) / std::filesystem::u8path(name);
  std::filesystem::create_directories(target.parent_path());
  // Binary mode keeps "\n" from becoming "\r\n" on Windows. The stream closes on return, so the
  // caller finds the content complete.
  std::ofstream out(target, std::ios::binary);
  out << content;
  return target.u8string();
}

}  // namespace testing_support
