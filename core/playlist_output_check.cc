/*
 * Looks at the configured playlist path in two ways: first as text, against the base folder and
 * the expected file name, then on the disk, by listing its folder and opening the file to append.
 * Each finding becomes a warning that names the settings file; the settings themselves are left as
 * they are. The textual findings do not end the check, so one call can log a warning about the
 * path and another about the disk.
 */
#include "core/playlist_output_check.h"

#include "core/ascii.h"
#include "core/settings.h"
#include "platform/file_system.h"
#include "platform/paths.h"

namespace core {
namespace {

// The part before the last separator. "/x.m3u" gives "/" and not an empty text, which would mean
// the current folder; a bare "x.m3u" gives the empty text, and the caller has to turn it into ".".
std::string folderOf(const std::string& path) {
  std::size_t cut = path.find_last_of(platform::kPathSeparators);
  return cut == std::string::npos ? std::string() : path.substr(0, cut == 0 ? 1 : cut);
}

// "/srv/AT//" becomes "/srv/AT". The last remaining character is kept even if it is a separator,
// so that "/" stays the root.
std::string withoutTrailingSeparators(std::string folder) {
  while (folder.size() > 1 && platform::isPathSeparator(folder.back())) folder.pop_back();
  return folder;
}

std::string fileNameOf(const std::string& path) {
  std::size_t cut = path.find_last_of(platform::kPathSeparators);
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The playlist where the players find it, as the user may set it.
std::string suggestedPlaylist(const Settings& settings) {
  std::string base = settings.BaseMonitorDir;
  // An empty base gets no separator, as that would turn the bare file name into a path at the
  // root.
  if (!base.empty() && !platform::isPathSeparator(base.back())) base += platform::kPathSeparator;
  return base + settings.PlaylistOutputBaseFilename;
}

// Opens the playlist to append nothing, which changes nothing in a file that is
// there; one that the try made is removed again.
platform::Result tryToWrite(platform::FileSystem& files, const std::string& path) {
  bool existed = static_cast<bool>(files.canOpenForReading(path));
  platform::Result written = files.appendToFile(path, "");
  if (written && !existed) files.deletePlainFile(path);
  return written;
}

}  // namespace

// Compares text only: neither path is looked up on the disk, and ".." or links are not resolved.
bool isBelowFolder(const std::string& path, const std::string& folder) {
  std::string base = withoutTrailingSeparators(folder);
  // The path needs room for the folder, a separator and one more character: for "/srv/AT", 7
  // characters long, at least 9. This also keeps every index used below inside the path.
  if (base.empty() || path.size() <= base.size() + 1) return false;
  for (std::size_t i = 0; i < base.size(); ++i) {
    bool bothSeparators = platform::isPathSeparator(path[i]) && platform::isPathSeparator(base[i]);
    if (!bothSeparators && asciiLower(path[i]) != asciiLower(base[i])) return false;
  }
  // The character after the folder decides: "/srv/ATx/y.m3u" matches all of "/srv/AT" but goes on
  // with 'x'. A base that still ends in a separator has had it compared in the loop already.
  return platform::isPathSeparator(base.back()) || platform::isPathSeparator(path[base.size()]);
}

void checkPlaylistOutput(WatcherContext& ctx) {
  const Settings& s = ctx.settings;
  const std::string& playlist = s.PlaylistOutputFilename;
  std::string settingsFile = settingsPath(ctx);
  std::string suggestion = suggestedPlaylist(s);
  // The file name is looked at only when the place is right, because the path suggested here
  // already ends in PlaylistOutputBaseFilename and would settle both.
  if (!isBelowFolder(playlist, s.BaseMonitorDir)) {
    logWarning(ctx,
               "[checkPlaylistOutput] Warning: PlaylistOutputFilename %s is not below BaseMonitorDir %s, where the "
               "players read it: set PlaylistOutputFilename=%s in %s",
               playlist.c_str(), s.BaseMonitorDir.c_str(), suggestion.c_str(), settingsFile.c_str());
  } else if (!equalsIgnoringAsciiCase(fileNameOf(playlist), s.PlaylistOutputBaseFilename)) {
    logWarning(ctx,
               "[checkPlaylistOutput] Warning: the file name of PlaylistOutputFilename %s is not "
               "PlaylistOutputBaseFilename %s, the playlist the players are told to queue: set both to one name in %s",
               playlist.c_str(), s.PlaylistOutputBaseFilename.c_str(), settingsFile.c_str());
  }
  std::string folder = folderOf(playlist);
  std::vector<platform::DirEntry> entries;
  // The entries are not used; what counts is whether the folder can be opened, and the reason if
  // not.
  platform::Result listed = ctx.files.listDirectory(folder.empty() ? std::string(".") : folder, &entries);
  if (!listed) {
    // A base folder that cannot be listed is told by the scan, with what to set.
    if (equalsIgnoringAsciiCase(withoutTrailingSeparators(folder), withoutTrailingSeparators(s.BaseMonitorDir))) return;
    logWarning(ctx,
               "[checkPlaylistOutput] Warning: the folder %s of PlaylistOutputFilename cannot be opened: %s; the "
               "generator cannot write the playlist there: set PlaylistOutputFilename=%s in %s",
               folder.c_str(), listed.reason.c_str(), suggestion.c_str(), settingsFile.c_str());
    // Without its folder the playlist could not be opened either, and trying would only add a
    // second warning for the same cause.
    return;
  }
  platform::Result written = tryToWrite(ctx.files, playlist);
  if (!written) {
    logWarning(ctx,
               "[checkPlaylistOutput] Warning: unable to write the playlist %s: %s; let the watcher's user write "
               "that folder, or set PlaylistOutputFilename in %s",
               playlist.c_str(), written.reason.c_str(), settingsFile.c_str());
  }
}

}  // namespace core
