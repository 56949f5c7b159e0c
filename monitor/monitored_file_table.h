#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace monitor {

/// One record type for both levels of the table: a file entry (name = the file's
/// full path, attributes in firstChild..lastChild) or an attribute entry of a file
/// (name = the attribute's name, value = its value). next links entries of the
/// same list.
struct TableEntry {
  const char* name = nullptr;
  std::int32_t value = 0;
  TableEntry* firstChild = nullptr;
  TableEntry* lastChild = nullptr;
  TableEntry* next = nullptr;
};

/// The watched files in the order they were added, each with named signed 32-bit
/// attributes. Names (paths and attribute names) are compared with A-Z taken as
/// a-z and nothing else folded; the first match in list order wins. Nothing is
/// ever removed. Entries and their name copies live as long as the table.
/// Not thread-safe: one thread (the monitoring thread) uses it.
class MonitoredFileTable {
 public:
  MonitoredFileTable() = default;
  MonitoredFileTable(const MonitoredFileTable&) = delete;
  MonitoredFileTable& operator=(const MonitoredFileTable&) = delete;

  /// Appends a file entry with a copy of path and raises count by one. A null
  /// path does nothing. Paths are not checked for uniqueness.
  void add(const char* path);
  /// Starts a walk: the next call of next() hands out the first entry.
  void rewind() { cursor_ = head_; }
  /// The path of the entry under the cursor, moving the cursor on; null when no
  /// walk is under way or the walk is over. The text lives as long as the table.
  const char* next();
  /// The first file entry whose path equals path ignoring A-Z case; null when
  /// there is none. Does not touch the walk's cursor.
  TableEntry* find(const char* path) const;
  /// The value of the first attribute named attribute of the file path; 0 when
  /// the file is not in the table or has no such attribute.
  std::int32_t getAttribute(const char* path, const char* attribute) const;
  /// Sets the attribute of the file path, appending it when the file lacks it (an
  /// existing attribute keeps the spelling of its name). 0 done, 1 when the file
  /// is not in the table (nothing is created).
  int setAttribute(const char* path, const char* attribute, std::int32_t value);
  /// Appends a new entry named name (a copy), value 0, to the list given by its
  /// first and last pointers (both null for an empty list); returns it.
  TableEntry* appendEntry(TableEntry*& first, TableEntry*& last, const char* name);

  /// Number of file entries added.
  std::int32_t count() const { return count_; }
  /// Bytes held by the entries, their names and the path index.
  std::size_t bytesUsed() const;

 private:
  // Hash and equality over names with A-Z folded, so that the index finds the
  // first entry of a path in constant time, as a walk from head would.
  struct FoldedHash {
    std::size_t operator()(std::string_view text) const noexcept;
  };
  struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };

  void* allocate(std::size_t size, std::size_t alignment);
  const char* copyName(const char* name);

  TableEntry* head_ = nullptr;
  TableEntry* tail_ = nullptr;
  TableEntry* cursor_ = nullptr;
  std::int32_t count_ = 0;

  // Path (folded) -> its first file entry. Keys view the entries' own names.
  std::unordered_map<std::string_view, TableEntry*, FoldedHash, FoldedEqual> index_;
  // The last lookup made with an entry's own name text (as next() hands it out)
  // that found that very entry: a pass looks up the same file several times.
  mutable const char* lastPath_ = nullptr;
  mutable TableEntry* lastFound_ = nullptr;
  // Entries and names are carved from blocks that live as long as the table.
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* current_ = nullptr;  // block that small allocations come from
  std::size_t blockUsed_ = 0;
  std::size_t blockBytes_ = 0;
};

}  // namespace monitor
