#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace songlib {

/// What a scan did.
struct ScanSummary {
  std::size_t files = 0;      ///< music files found at the places scanned
  std::size_t added = 0;
  std::size_t updated = 0;    ///< files whose size or modification time changed
  std::size_t unchanged = 0;
  std::size_t moved = 0;      ///< songs found again under another name, their analysis kept
  std::size_t removed = 0;    ///< songs whose file is gone
  std::vector<std::string> problems;  ///< files and folders skipped, with the reason
  /// Files left alone because they were written to less than settleMs ago (a
  /// copy in progress); their songs, if any, are kept as they were.
  std::vector<std::string> unsettled;
  bool stopped = false;  ///< ended early on stopRequested; what was written stays
};

}  // namespace songlib
