/*
 * Creates a uniquely named directory under the system's temporary folder, resolves names inside it
 * and deletes the whole tree on destruction. Paths are kept as UTF-8 text and turned back through
 * u8path at each use.
 */
#include "testing/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <random>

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

TempDir::~TempDir() {
  std::error_code ignored;
  // remove_all cannot empty a directory whose owner rights a test has taken away, so they are
  // restored first. Errors are dropped because a destructor must not throw.
  std::filesystem::permissions(std::filesystem::u8path(path_), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(std::filesystem::u8path(path_), ignored);
}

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
