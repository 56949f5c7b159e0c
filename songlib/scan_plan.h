#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "songlib/catalog.h"
#include "songlib/scan_summary.h"

namespace songlib {

/// One place a scan brings up to date: a whole root, or a folder or file below it.
struct ScanPlace {
  Root root;
  std::string relPath;  ///< below the root, '/' between the parts; empty: the whole root
};

/// The places of the given local paths, each within its root, in path order;
/// a path within another is left out, as that one's scan covers it. A path
/// below no root is named in problems.
std::vector<ScanPlace> placesOf(const std::vector<Root>& roots, const std::vector<std::string>& paths,
                                std::vector<std::string>* problems);

/// What a scan must do at one place.
struct PlacePlan {
  ScanPlace place;
  std::vector<SongRecord> toRead;  ///< new and changed files, with their stamp (and id when known)
  std::vector<SongRecord> gone;    ///< songs whose file is no longer there, with stamp and hash
};

/// Lists the music files at the place, its folders on up to threads threads, and
/// compares them with its songs in the catalog: files new or changed go to
/// toRead (in the order of their paths below the root), songs not
/// found to gone (only when the listing was complete). Counts files and unchanged
/// songs in summary and names there the files it skips and those written to less
/// than settleMs ago.
Status planPlace(Catalog& catalog, const ScanPlace& place, std::uint32_t settleMs, unsigned threads, PlacePlan* plan,
                 ScanSummary* summary);

/// The songs gone from the places of a scan, by which a file found at another
/// place is known again: the same size, and the same content hash, or the same
/// modification time for a song stored without a hash. Where a new file of the
/// same size has the gone song's file name (a folder moved or renamed), the
/// song waits for that file, so that of two copies the one that kept the name
/// keeps the song.
class GoneSongs {
 public:
  explicit GoneSongs(const std::vector<PlacePlan>& plans);
  /// The gone song that file is, each handed out once; null when none is left.
  const SongRecord* claim(const SongRecord& file);
  /// The ids of the gone songs never claimed: those to remove.
  std::vector<std::int64_t> unclaimedIds() const;

 private:
  struct Entry {
    SongRecord song;
    bool claimed = false;
    const SongRecord* namesake = nullptr;  // the new file of its size and name, if any
  };
  static bool matches(const SongRecord& gone, const SongRecord& file);
  std::multimap<std::int64_t, Entry> bySize_;
};

}  // namespace songlib
