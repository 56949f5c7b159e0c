#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace songlib {

/// A file found by a listing, with the size and modification time the scanner
/// stamps it with.
struct ListedFile {
  std::string path;  ///< UTF-8, with the system's separators
  std::int64_t size = 0;
  std::filesystem::file_time_type modified;
  std::error_code error;  ///< why its size or time could not be read; they are 0 then
};

/// The file at path with its size and modification time.
ListedFile listedFile(const std::filesystem::path& path);

/// What listFolderTree found.
struct FolderTree {
  /// The files taken, in no set order.
  std::vector<ListedFile> files;
  /// The folders that could not be listed (UTF-8) and why, in no set order.
  std::vector<std::pair<std::string, std::error_code>> failures;
};

/// Lists folder and every folder below it on up to threads threads, the calling
/// one among them, and takes the regular files (or links to them) whose file
/// name wanted takes, each with its size and modification time. A link to a
/// folder is followed where std::filesystem's recursive walk follows it: where
/// the system's library takes the link for the folder it leads to (Windows), not
/// where it tells links apart. A folder that may not be read is passed over as if
/// it were empty; one that cannot be read for another reason is named in
/// failures, and the others are still listed.
FolderTree listFolderTree(const std::filesystem::path& folder, unsigned threads, bool (*wanted)(const std::string& name));

}  // namespace songlib
