#pragma once

#include <string>

namespace testing_support {

/// A fresh directory below the system's temporary folder, removed with all its
/// content when the object goes. path() ends without a separator.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  /// path() joined with name by the platform's separator.
  std::string file(const std::string& name) const;
  /// Writes content to file(name), creating missing directories; returns the path.
  std::string write(const std::string& name, const std::string& content) const;

 private:
  std::string path_;
};

}  // namespace testing_support
