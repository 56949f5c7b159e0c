#include "monitor/monitored_file_table.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "core/ascii.h"

namespace monitor {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

TableEntry* findIn(TableEntry* first, const char* name) {
  for (TableEntry* entry = first; entry != nullptr; entry = entry->next) {
    if (core::equalsIgnoringAsciiCase(entry->name, name)) return entry;
  }
  return nullptr;
}

// FNV-1a's offset basis and prime for a hash of size_t's width: the 64-bit pair
// cut to a 32-bit size_t would no longer spread the names.
constexpr bool kWideSize = sizeof(std::size_t) >= 8;
constexpr std::size_t kFnvOffset =
    kWideSize ? static_cast<std::size_t>(14695981039346656037ull) : std::size_t{2166136261u};
constexpr std::size_t kFnvPrime =
    kWideSize ? static_cast<std::size_t>(1099511628211ull) : std::size_t{16777619u};

}  // namespace

std::size_t MonitoredFileTable::FoldedHash::operator()(std::string_view text) const noexcept {
  // FNV-1a over the folded bytes.
  std::size_t hash = kFnvOffset;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(core::asciiLower(c));
    hash *= kFnvPrime;
  }
  return hash;
}

bool MonitoredFileTable::FoldedEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return core::equalsIgnoringAsciiCase(a, b);
}

void* MonitoredFileTable::allocate(std::size_t size, std::size_t alignment) {
  // A name too long for a shared block gets a block of its own.
  if (size > kBlockBytes / 4) {
    blocks_.emplace_back(new char[size]);
    blockBytes_ += size;
    return blocks_.back().get();
  }
  std::size_t start = (blockUsed_ + alignment - 1) / alignment * alignment;
  if (current_ == nullptr || start + size > kBlockBytes) {
    blocks_.emplace_back(new char[kBlockBytes]);
    current_ = blocks_.back().get();
    blockBytes_ += kBlockBytes;
    start = 0;
  }
  blockUsed_ = start + size;
  return current_ + start;
}

const char* MonitoredFileTable::copyName(const char* name) {
  std::size_t length = std::strlen(name) + 1;
  char* copy = static_cast<char*>(allocate(length, 1));
  std::memcpy(copy, name, length);
  return copy;
}

TableEntry* MonitoredFileTable::appendEntry(TableEntry*& first, TableEntry*& last, const char* name) {
  TableEntry* entry = new (allocate(sizeof(TableEntry), alignof(TableEntry))) TableEntry;
  entry->name = copyName(name);
  if (last == nullptr) {
    first = entry;
  } else {
    last->next = entry;
  }
  last = entry;
  return entry;
}

void MonitoredFileTable::add(const char* path) {
  if (path == nullptr) return;
  TableEntry* entry = appendEntry(head_, tail_, path);
  ++count_;
  // try_emplace keeps an existing key: a path added twice stays indexed to its
  // first entry.
  index_.try_emplace(std::string_view(entry->name), entry);
}

const char* MonitoredFileTable::next() {
  if (cursor_ == nullptr) return nullptr;
  const char* name = cursor_->name;
  cursor_ = cursor_->next;
  return name;
}

TableEntry* MonitoredFileTable::find(const char* path) const {
  if (path == nullptr) return nullptr;
  // Names never change, so the same pointer finds the same entry again.
  if (path == lastPath_) return lastFound_;
  auto found = index_.find(std::string_view(path));
  if (found == index_.end()) return nullptr;
  if (found->second->name == path) {
    lastPath_ = path;
    lastFound_ = found->second;
  }
  return found->second;
}

std::int32_t MonitoredFileTable::getAttribute(const char* path, const char* attribute) const {
  TableEntry* file = find(path);
  if (file == nullptr) return 0;
  TableEntry* entry = findIn(file->firstChild, attribute);
  return entry == nullptr ? 0 : entry->value;
}

int MonitoredFileTable::setAttribute(const char* path, const char* attribute, std::int32_t value) {
  TableEntry* file = find(path);
  if (file == nullptr) return 1;
  TableEntry* entry = findIn(file->firstChild, attribute);
  if (entry == nullptr) entry = appendEntry(file->firstChild, file->lastChild, attribute);
  entry->value = value;
  return 0;
}

std::size_t MonitoredFileTable::bytesUsed() const {
  // Each index node holds its link, its key and its value.
  std::size_t nodeBytes = sizeof(void*) + sizeof(std::string_view) + sizeof(TableEntry*);
  return blockBytes_ + blocks_.capacity() * sizeof(blocks_[0]) + index_.size() * nodeBytes +
         index_.bucket_count() * sizeof(void*);
}

}  // namespace monitor
