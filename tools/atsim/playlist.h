#pragma once

#include <string>
#include <vector>

namespace atsim {

/// The entries of an M3U playlist read from playlistUnc, as UNC paths: UNC
/// entries as they stand, relative ones resolved against the playlist's folder.
/// Comment lines ("#..."), blank lines and a leading UTF-8 byte-order mark are
/// skipped; line ends may be LF or CR LF. Entries with a drive letter are kept as
/// they stand (no share maps them).
std::vector<std::string> playlistEntries(const std::string& content, const std::string& playlistUnc);

}  // namespace atsim
