#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "songlib/catalog.h"
#include "songlib/scan_summary.h"
#include "songlib/tag_reader.h"

namespace songlib {

/// The most files a scan reads at once.
constexpr unsigned kMostScanReaders = 8;

/// How far a scan has come: files read of the files that need reading.
struct ScanProgress {
  std::size_t done = 0;
  std::size_t total = 0;
};

/// How a scan runs.
struct ScanOptions {
  /// Files read at once; 0: one per core, at most kMostScanReaders.
  unsigned jobs = 0;
  /// Called on the calling thread as files are read; may be empty.
  std::function<void(const ScanProgress&)> progress;
  /// When it becomes true the scan stores what it has read and ends; null: runs
  /// to the end.
  const std::atomic<bool>* stopRequested = nullptr;
  /// Files modified less than this many milliseconds ago are not read (unsettled).
  std::uint32_t settleMs = 0;
};

/// Brings the catalog in line with the music files below its roots: reads the
/// tags of new and changed files, removes the songs whose files are gone, and
/// knows a file moved or renamed below the roots (the same size and content
/// hash, or, for a song stored without a hash, the same size and modification
/// time) as the song it was, keeping its analysis. A file that cannot be read is
/// reported and skipped; a root that cannot be listed is reported and keeps its
/// songs. Reads the files on up to kMostScanReaders threads (reader.read runs on
/// them at once) and writes in the calling thread, in the order of the files'
/// paths, in short transactions, so that readers of the catalog are never held
/// up for long.
Status scanLibrary(Catalog& catalog, TagReader& reader, const ScanOptions& options, ScanSummary* summary);
/// scanLibrary with the default options and progress (may be null).
Status scanLibrary(Catalog& catalog, TagReader& reader,
                   const std::function<void(const ScanProgress&)>& progress, ScanSummary* summary);

/// The same for the given places only: local paths of roots, or of folders or
/// files below them, each with everything below it. A place that no longer
/// exists loses its songs, unless its root folder is not there either (an
/// unmounted disk keeps its songs). A place below no root is reported and left
/// alone. A file moved from one of the places to another keeps its analysis.
Status scanPaths(Catalog& catalog, TagReader& reader, const std::vector<std::string>& paths,
                 const ScanOptions& options, ScanSummary* summary);

}  // namespace songlib
