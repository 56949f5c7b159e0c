#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string_view>
#include <vector>

namespace monitor {

/// A watched file and its state, kept together so that a pass over the files
/// needs no lookup. A stored 0 and an attribute never set are the same value.
struct FileEntry {
  /// The file's full path as the scan built it: the table's own zero-terminated
  /// copy, valid as long as the table.
  const char* path = nullptr;
  /// The last probed seconds and their seconds value, so that an unchanged time
  /// is not converted again; seenValue is meaningful once seen is true.
  std::time_t seenSeconds = 0;
  /// Characters of path, without the terminating zero.
  std::uint32_t length = 0;
  /// What the probe last saw of the file's writes, attributes and identity
  /// (platform::ProbedFile::changeMark): a new access time with another mark
  /// came with a write, a new file or a time set, not with a read.
  std::uint64_t changeMark = 0;
  /// "accessTime": the last access time seen, as a seconds value.
  std::int32_t accessTime = 0;
  /// "warned": 1 once an open failure of this file has been logged.
  std::int32_t warned = 0;
  /// Index of the next entry whose path is equal ignoring A-Z case, or
  /// MonitoredFileTable::kNoEntry.
  std::uint32_t nextSameName = 0;
  std::int32_t seenValue = 0;
  bool seen = false;
};

/// The watched files in the order they were added, each entry holding the file's
/// two attributes ("accessTime" and "warned"). Paths are compared with A-Z taken
/// as a-z and nothing else folded; the first match in list order wins. Nothing
/// is removed but all at once, by clear() (a reload of the settings). Lookups by path go through a hash index; a walk needs none.
/// Not thread-safe: one thread (the monitoring thread) uses it.
class MonitoredFileTable {
 public:
  static constexpr std::uint32_t kNoEntry = 0xffffffffu;

  MonitoredFileTable() = default;
  MonitoredFileTable(const MonitoredFileTable&) = delete;
  MonitoredFileTable& operator=(const MonitoredFileTable&) = delete;

  /// Appends a file entry with a copy of path and raises count by one. A null
  /// path does nothing. Paths are not checked for uniqueness.
  void add(const char* path);
  /// Starts a walk: the next call of next() hands out the first entry.
  void rewind() { cursor_ = 0; }
  /// The path of the entry under the cursor, moving the cursor on; null when no
  /// walk is under way or the walk is over. The text lives as long as the table.
  const char* next();
  /// The first file entry whose path equals path ignoring A-Z case; null when
  /// there is none. Does not touch the walk's cursor. The pointer is valid until
  /// the next add().
  FileEntry* find(const char* path);
  /// Index of that first entry, or kNoEntry; the entries of the same path follow
  /// through FileEntry::nextSameName in table order.
  std::uint32_t indexOf(std::string_view path) const;
  /// Number of file entries added.
  std::int32_t count() const { return static_cast<std::int32_t>(entries_.size()); }
  /// The entry at index (0 is the first added), for passes that hold their place.
  FileEntry& entry(std::size_t index) { return entries_[index]; }
  /// Removes every entry and gives back their memory; paths and pointers handed
  /// out before are no longer valid.
  void clear();
  /// Bytes held by the entries, their paths and the path index.
  std::size_t bytesUsed() const;

 private:
  const char* copyPath(const char* path, std::size_t length);
  void insertIntoIndex(std::uint32_t index, std::size_t hash);
  void growIndex();

  std::vector<FileEntry> entries_;
  std::size_t cursor_ = static_cast<std::size_t>(-1);  // no walk under way
  // Open addressing over entry indices (kNoEntry: free), sized a power of two
  // and at most half full; each path's first entry only.
  std::vector<std::uint32_t> slots_;
  // Paths are copied into blocks that live as long as the table.
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* current_ = nullptr;  // block that short paths come from
  std::size_t blockUsed_ = 0;
  std::size_t blockBytes_ = 0;
};

}  // namespace monitor
