/*
 * Translates between the UNC paths the player uses and local files, in both directions. localPath
 * walks down from a share's folder one component at a time, correcting case through onDisk, while
 * findFile searches the folders for a bare name and builds the UNC path on the way. Names on disk
 * are UTF-8 and the player's are in the PC's character set, so each direction converts through
 * codePage_.
 */
#include "tools/atsim/shares.h"

#include <algorithm>

#include "core/ascii.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "tools/atsim/unc_path.h"

namespace atsim {
namespace {

// Deepest folder level searched for a file by name: enough for any music tree,
// and a guard against links that loop.
constexpr int kMostSearchDepth = 16;

std::string joinLocal(const std::string& dir, const std::string& name) {
  if (!dir.empty() && dir.back() == platform::kPathSeparator) return dir + name;
  return dir + platform::kPathSeparator + name;
}

}  // namespace

bool ShareMap::addOption(const std::string& option) {
  // Splitting at the first "=" lets the folder contain one: "\\PC\music=/a=b" maps to "/a=b".
  std::size_t equals = option.find('=');
  if (equals == std::string::npos || equals + 1 == option.size()) return false;
  std::string unc = normalizeUnc(option.substr(0, equals));
  // Exactly host and share are required, since localPath compares the first two components of each
  // stored share.
  if (unc.compare(0, 2, "\\\\") != 0 || uncComponents(unc).size() != 2) return false;
  add(unc, option.substr(equals + 1));
  return true;
}

void ShareMap::add(const std::string& unc, const std::string& folder) {
  shares_.push_back(Share{normalizeUnc(unc), folder});
}

std::string ShareMap::onDisk(const std::string& dir, const std::string& name) const {
  std::vector<platform::DirEntry> entries;
  files_.listDirectory(dir, &entries);
  // An exact match goes first, so where "Song.mp3" and "song.mp3" both exist, each can still be
  // reached.
  for (const platform::DirEntry& entry : entries)
    if (entry.name == name) return entry.name;
  for (const platform::DirEntry& entry : entries)
    if (core::equalsIgnoringAsciiCase(entry.name, name)) return entry.name;
  // An unmatched name is passed on as it is, so a missing file still gets a path and fails only
  // when it is opened.
  return name;
}

std::string ShareMap::localPath(const std::string& unc) const {
  std::string path = normalizeUnc(unc);
  if (path.compare(0, 2, "\\\\") != 0) return std::string();
  std::vector<std::string> parts = uncComponents(path);
  if (parts.size() < 2) return std::string();
  for (const Share& share : shares_) {
    std::vector<std::string> root = uncComponents(share.unc);
    if (!core::equalsIgnoringAsciiCase(root[0], parts[0]) || !core::equalsIgnoringAsciiCase(root[1], parts[1]))
      continue;
    std::string local = share.folder;
    // Each component is looked up in the folder resolved so far: "\rock\SONG.MP3" first becomes
    // Rock, and only then can Song.mp3 be found inside it.
    for (std::size_t i = 2; i < parts.size(); ++i) local = joinLocal(local, onDisk(local, codePage_.toUtf8(parts[i])));
    return local;
  }
  return std::string();
}

std::string ShareMap::findBelow(const std::string& folder, const std::string& unc, const std::string& name,
                                int depth) const {
  std::vector<platform::DirEntry> entries;
  if (depth > kMostSearchDepth || !files_.listDirectory(folder, &entries)) return std::string();
  // Sorting makes the result independent of the order in which the file system lists its entries.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  for (const platform::DirEntry& entry : entries) {
    std::string pcName = codePage_.fromUtf8(entry.name);
    if (!entry.isDirectory && core::equalsIgnoringAsciiCase(pcName, name)) return unc + "\\" + pcName;
  }
  for (const platform::DirEntry& entry : entries) {
    // Following "." or ".." would search the same folder again or climb out of the share.
    if (!entry.isDirectory || entry.name == "." || entry.name == "..") continue;
    std::string found =
        findBelow(joinLocal(folder, entry.name), unc + "\\" + codePage_.fromUtf8(entry.name), name, depth + 1);
    if (!found.empty()) return found;
  }
  return std::string();
}

std::string ShareMap::findFile(const std::string& name) const {
  for (const Share& share : shares_) {
    std::string found = findBelow(share.folder, share.unc, name, 0);
    if (!found.empty()) return found;
  }
  return std::string();
}

std::string ShareMap::describe() const {
  std::string text;
  for (const Share& share : shares_) text += share.unc + "=" + share.folder + "\n";
  return text;
}

}  // namespace atsim
