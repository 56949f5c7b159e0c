#include "monitor/monitored_file_table.h"

#include <cstring>

#include "core/ascii.h"

namespace monitor {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

// FNV-1a's offset basis and prime for a hash of size_t's width: the 64-bit pair
// cut to a 32-bit size_t would no longer spread the names.
constexpr bool kWideSize = sizeof(std::size_t) >= 8;
constexpr std::size_t kFnvOffset =
    kWideSize ? static_cast<std::size_t>(14695981039346656037ull) : std::size_t{2166136261u};
constexpr std::size_t kFnvPrime =
    kWideSize ? static_cast<std::size_t>(1099511628211ull) : std::size_t{16777619u};

// FNV-1a over the bytes with A-Z folded, so that paths equal ignoring case meet.
std::size_t foldedHash(std::string_view text) {
  std::size_t hash = kFnvOffset;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(core::asciiLower(c));
    hash *= kFnvPrime;
  }
  return hash;
}

std::string_view pathOf(const FileEntry& entry) { return std::string_view(entry.path, entry.length); }

}  // namespace

// Hands out memory from shared blocks. A block never moves, even when blocks_ itself grows, so a
// returned pointer stays valid while entries are added.
const char* MonitoredFileTable::copyPath(const char* path, std::size_t length) {
  std::size_t size = length + 1;
  char* copy;
  // The limit is 16384 bytes with the zero included. The current block is left as it is, so short
  // paths go on filling it afterwards.
  if (size > kBlockBytes / 4) {
    // A path too long for a shared block gets a block of its own.
    blocks_.emplace_back(new char[size]);
    blockBytes_ += size;
    copy = blocks_.back().get();
  } else {
    // What is left of the old block stays unused; since a shared path takes at most a quarter of a
    // block, the loss is less than that.
    if (current_ == nullptr || blockUsed_ + size > kBlockBytes) {
      blocks_.emplace_back(new char[kBlockBytes]);
      blockBytes_ += kBlockBytes;
      current_ = blocks_.back().get();
      blockUsed_ = 0;
    }
    copy = current_ + blockUsed_;
    blockUsed_ += size;
  }
  // size counts the terminating zero, so it is copied along.
  std::memcpy(copy, path, size);
  return copy;
}

void MonitoredFileTable::add(const char* path) {
  if (path == nullptr) return;
  std::size_t length = std::strlen(path);
  FileEntry entry;
  entry.path = copyPath(path, length);
  entry.length = static_cast<std::uint32_t>(length);
  // The default of 0 would name the first entry as the next of the same path.
  entry.nextSameName = kNoEntry;
  auto index = static_cast<std::uint32_t>(entries_.size());
  entries_.push_back(entry);
  // The new entry is not in the index yet, so this finds only an earlier one.
  std::uint32_t first = indexOf(pathOf(entry));
  if (first == kNoEntry) {
    // Grown before inserting, so a free slot is certain. The first entry makes 16 slots; with
    // distinct paths the ninth gives 18 > 16 and doubles them to 32.
    if ((entries_.size() * 2) > slots_.size()) growIndex();
    insertIntoIndex(index, foldedHash(pathOf(entry)));
    return;
  }
  // A path added again: the first entry stays the one found.
  std::uint32_t last = first;
  while (entries_[last].nextSameName != kNoEntry) last = entries_[last].nextSameName;
  entries_[last].nextSameName = index;
}

const char* MonitoredFileTable::next() {
  // The resting cursor is the largest size_t, so this also holds before the first rewind, and
  // entries added after the end do not revive the walk.
  if (cursor_ >= entries_.size()) {
    cursor_ = static_cast<std::size_t>(-1);  // over until the next rewind
    return nullptr;
  }
  return entries_[cursor_++].path;
}

// Takes the next free slot, wrapping at the end: with 16 slots, 15 is followed by 0. The mask
// needs a power of two, and the loop ends only if a slot is free.
void MonitoredFileTable::insertIntoIndex(std::uint32_t index, std::size_t hash) {
  std::size_t mask = slots_.size() - 1;
  std::size_t slot = hash & mask;
  while (slots_[slot] != kNoEntry) slot = (slot + 1) & mask;
  slots_[slot] = index;
}

void MonitoredFileTable::growIndex() {
  std::vector<std::uint32_t> old;
  old.swap(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, kNoEntry);
  // A slot depends on the table's size, so every index is placed anew and not copied across.
  for (std::uint32_t index : old) {
    if (index != kNoEntry) insertIntoIndex(index, foldedHash(pathOf(entries_[index])));
  }
}

std::uint32_t MonitoredFileTable::indexOf(std::string_view path) const {
  if (slots_.empty()) return kNoEntry;
  std::size_t mask = slots_.size() - 1;
  // A free slot ends the search, which is right because nothing is ever removed and so no gap
  // opens in a run. Different paths can share a run, hence the full comparison.
  for (std::size_t slot = foldedHash(path) & mask; slots_[slot] != kNoEntry; slot = (slot + 1) & mask) {
    std::uint32_t index = slots_[slot];
    if (core::equalsIgnoringAsciiCase(pathOf(entries_[index]), path)) return index;
  }
  return kNoEntry;
}

FileEntry* MonitoredFileTable::find(const char* path) {
  if (path == nullptr) return nullptr;
  std::uint32_t index = indexOf(path);
  return index == kNoEntry ? nullptr : &entries_[index];
}

void MonitoredFileTable::clear() {
  entries_ = std::vector<FileEntry>();
  slots_ = std::vector<std::uint32_t>();
  blocks_ = std::vector<std::unique_ptr<char[]>>();
  cursor_ = static_cast<std::size_t>(-1);
  current_ = nullptr;
  blockUsed_ = 0;
  blockBytes_ = 0;
}

std::size_t MonitoredFileTable::bytesUsed() const {
  return blockBytes_ + blocks_.capacity() * sizeof(blocks_[0]) + entries_.capacity() * sizeof(FileEntry) +
         slots_.capacity() * sizeof(slots_[0]);
}

}  // namespace monitor
