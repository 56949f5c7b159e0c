#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

/// Makes link a symbolic link to the folder target (as written: relative to the
/// link's folder, or absolute). false when the system made none.
bool makeDirectoryLink(const std::string& target, const std::string& link);

/// Whether path is a link (on Windows also a junction or another reparse point)
/// rather than a file or a folder of its own.
bool isLink(const std::filesystem::path& path);

/// Removes the link at path, never what it leads to. false when it is still there.
bool removeLink(const std::filesystem::path& path);

}  // namespace testing_support
