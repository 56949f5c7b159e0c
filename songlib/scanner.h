#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "songlib/catalog.h"
#include "songlib/tag_reader.h"

namespace songlib {

/// How far a scan has come: files read of the files that need reading.
struct ScanProgress {
  std::size_t done = 0;
  std::size_t total = 0;
};

/// What a scan did.
struct ScanSummary {
  std::size_t files = 0;      ///< music files found below the roots
  std::size_t added = 0;
  std::size_t updated = 0;    ///< files whose size or modification time changed
  std::size_t unchanged = 0;
  std::size_t removed = 0;    ///< songs whose file is gone
  std::vector<std::string> problems;  ///< files and folders skipped, with the reason
};

/// Brings the catalog in line with the music files below its roots: reads the
/// tags of new and changed files, removes the songs whose files are gone. A file
/// that cannot be read is reported and skipped; a root that cannot be listed is
/// reported and keeps its songs. Reads the files on up to eight threads (reader.read
/// runs on them at once) and writes in the calling thread, in file order, in short
/// transactions, so that readers of the catalog are never held up for long.
/// progress may be null; it is called on the calling thread.
Status scanLibrary(Catalog& catalog, TagReader& reader,
                   const std::function<void(const ScanProgress&)>& progress, ScanSummary* summary);

}  // namespace songlib
