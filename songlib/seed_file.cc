/*
 * Works out candidate paths from text alone, without touching the disk. The match name is split at
 * its backslashes and each part is checked before a root is looked at. Each root's prefix is then
 * cut down to its folders below the share, these are compared with the leading parts of the name,
 * and the parts left over are joined to the root's local path.
 */
#include "songlib/seed_file.h"

#include "core/ascii.h"
#include "songlib/utf8_path.h"

namespace songlib {
namespace {

// The parts of text between its backslashes.
std::vector<std::string> partsOf(const std::string& text) {
  // Starting from one empty part keeps an empty text or a trailing backslash visible: "" gives
  // {""} and "Rock\" gives {"Rock", ""}, which isPlainPart() then refuses.
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == '\\') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

bool isPlainPart(const std::string& part) {
  if (part.empty() || part == "." || part == "..") return false;
  for (char c : part) {
    if (c == ':' || c == '/' || static_cast<unsigned char>(c) < 0x20) return false;
  }
  return true;
}

// The folders of the root below its share (\\server\share\folders), or false
// when its prefix names no share.
bool foldersBelowShare(const Root& root, std::vector<std::string>* folders) {
  if (root.uncPrefix.compare(0, 2, "\\\\") != 0) return false;
  std::vector<std::string> parts = partsOf(root.uncPrefix.substr(2));
  if (parts.size() < 2 || parts[0].empty() || parts[1].empty()) return false;
  folders->assign(parts.begin() + 2, parts.end());
  return true;
}

}  // namespace

std::vector<std::string> seedFilesOf(const std::vector<Root>& roots, const std::string& matchName) {
  std::vector<std::string> files;
  const std::vector<std::string> parts = partsOf(matchName);
  for (const std::string& part : parts) {
    if (!isPlainPart(part)) return files;
  }
  for (const Root& root : roots) {
    std::vector<std::string> folders;
    // At least one part must remain to name the file, so "Rock" gives nothing for a root whose
    // folders are {Rock}.
    if (!foldersBelowShare(root, &folders) || folders.size() >= parts.size()) continue;
    bool below = true;
    for (std::size_t i = 0; below && i < folders.size(); ++i) below = core::equalsIgnoringAsciiCase(folders[i], parts[i]);
    if (!below) continue;
    std::string relPath;
    for (std::size_t i = folders.size(); i < parts.size(); ++i) relPath += (relPath.empty() ? "" : "/") + parts[i];
    files.push_back(utf8Join(root.localPath, relPath));
  }
  return files;
}

}  // namespace songlib
