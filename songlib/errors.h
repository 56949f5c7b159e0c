#pragma once

#include <cstdint>

namespace songlib {

/// Error numbers of the library's own failures; SQLite's failures keep SQLite's
/// numbers (all below 1000).
constexpr std::int32_t kErrorBadRoot = 1001;
constexpr std::int32_t kErrorUnknownSong = 1002;
constexpr std::int32_t kErrorBadSetting = 1003;
constexpr std::int32_t kErrorNotOpen = 1004;
constexpr std::int32_t kErrorNewerCatalog = 1005;
constexpr std::int32_t kErrorBadIndex = 1006;
constexpr std::int32_t kErrorNoSelection = 1007;
constexpr std::int32_t kErrorIdRange = 1008;
constexpr std::int32_t kErrorUnreadableFile = 1009;
constexpr std::int32_t kErrorUnknownMixer = 1010;
constexpr std::int32_t kErrorOtherSchema = 1011;
constexpr std::int32_t kErrorNoDecoder = 1012;
constexpr std::int32_t kErrorAnalysisProgram = 1013;

/// SQLite's numbers of a database that may only be read, and of one that cannot
/// be opened (or whose journal cannot be made).
constexpr std::int32_t kSqliteReadOnly = 8;
constexpr std::int32_t kSqliteCannotOpen = 14;
/// SQLite's numbers of a file that cannot be read, one that is damaged, and one
/// that is no database at all.
constexpr std::int32_t kSqliteIoError = 10;
constexpr std::int32_t kSqliteCorrupt = 11;
constexpr std::int32_t kSqliteNotADatabase = 26;

}  // namespace songlib
