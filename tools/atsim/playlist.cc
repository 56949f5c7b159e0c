/*
 * Splits playlist text into lines, trims them and resolves what remains to paths; the caller has
 * already read the file.
 */
#include "tools/atsim/playlist.h"

#include "tools/atsim/unc_path.h"

namespace atsim {
namespace {

std::string trimmed(const std::string& line) {
  std::size_t begin = line.find_first_not_of(" \t");
  std::size_t end = line.find_last_not_of(" \t\r");
  return begin == std::string::npos ? std::string() : line.substr(begin, end - begin + 1);
}

bool hasDriveLetter(const std::string& entry) {
  return entry.size() >= 2 && entry[1] == ':' && ((entry[0] >= 'A' && entry[0] <= 'Z') || (entry[0] >= 'a' && entry[0] <= 'z'));
}

// The order matters: a drive letter or a double slash marks a full path, and only the rest is
// joined to the playlist's folder.
std::string resolved(const std::string& entry, const std::string& playlistUnc) {
  if (hasDriveLetter(entry)) return entry;
  if (entry.size() >= 2 && (entry[0] == '\\' || entry[0] == '/') && (entry[1] == '\\' || entry[1] == '/'))
    return normalizeUnc(entry);
  // In \\PC\music\lists, "..\Pop\Other.mp3" becomes \\PC\music\Pop\Other.mp3.
  return normalizeUnc(uncFolder(normalizeUnc(playlistUnc)) + "\\" + entry);
}

}  // namespace

std::vector<std::string> playlistEntries(const std::string& content, const std::string& playlistUnc) {
  std::vector<std::string> entries;
  std::size_t at = content.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < content.size()) {
    std::size_t end = content.find('\n', at);
    // A last line without a line end still counts.
    if (end == std::string::npos) end = content.size();
    std::string line = trimmed(content.substr(at, end - at));
    if (!line.empty() && line[0] != '#') entries.push_back(resolved(line, playlistUnc));
    at = end + 1;
  }
  return entries;
}

}  // namespace atsim
