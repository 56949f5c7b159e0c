/*
 * Serves TagLib's reads of a file out of a few cached blocks. A read goes from the stream's
 * position either through the cache, which loads a missing block over the least recently used one,
 * or, when longer than one block, straight from the file. Both ways move the position on by the
 * bytes really delivered.
 */
#include "songlib/file_block_stream.h"

#include <algorithm>
#include <cstring>

#include "songlib/utf8_path.h"

namespace songlib {

FileBlocks::FileBlocks() : memory_(kBlocks * kBlockBytes) {}

void FileBlocks::clear() {
  for (Block& block : blocks_) block = Block();
  uses_ = 0;
}

FileBlocks::Block& FileBlocks::load(platform::ReadOnlyFile& file, std::int64_t index) {
  Block* oldest = &blocks_[0];
  for (Block& block : blocks_) {
    if (block.index == index) return block;
    // Empty blocks have lastUse 0, so they are filled before any block in use is replaced.
    if (block.lastUse < oldest->lastUse) oldest = &block;
  }
  char* memory = memory_.data() + (oldest - blocks_.data()) * kBlockBytes;
  const std::int64_t bytes = file.readAt(index * kBlockBytes, memory, kBlockBytes);
  // A failed read is not kept: the next read of the block tries again.
  *oldest = bytes < 0 ? Block() : Block{index, bytes, 0};
  return *oldest;
}

std::string_view FileBlocks::at(platform::ReadOnlyFile& file, std::int64_t offset) {
  Block& block = load(file, offset / kBlockBytes);
  block.lastUse = ++uses_;
  const std::int64_t from = offset % kBlockBytes;
  // With 123 bytes held in the last block, offset 123 within it is already past the end and gives
  // an empty view.
  if (block.index < 0 || from >= block.bytes) return {};
  return {memory_.data() + (&block - blocks_.data()) * kBlockBytes + from, static_cast<std::size_t>(block.bytes - from)};
}

// file_ must stay declared before opened_: members are built in declaration order, and building
// opened_ fills file_.
FileBlockStream::FileBlockStream(const std::string& path, FileBlocks* blocks)
    : name_(utf8Path(path)), blocks_(*blocks), opened_(platform::openReadOnlyFile(path, &file_)) {
  // Blocks are known by index alone, so block 0 of the previous file would otherwise pass for this
  // one's.
  blocks_.clear();
}

TagLib::FileName FileBlockStream::name() const { return name_.c_str(); }

TagLib::ByteVector FileBlockStream::readBlock(unsigned long length) {
  if (!file_ || length == 0) return {};
  // seek() may have left the position past the end; nothing is left then, not a negative count.
  const std::int64_t left = std::max<std::int64_t>(0, file_->size() - position_);
  const std::int64_t wanted = std::min<std::int64_t>(static_cast<std::int64_t>(length), left);
  TagLib::ByteVector bytes(static_cast<unsigned int>(wanted));
  if (wanted == 0) return bytes;
  // A read longer than the blocks hold (a cover picture, a whole tag) would only
  // push out the blocks that will be read again.
  const std::int64_t got = wanted > FileBlocks::kBlockBytes
                               ? file_->readAt(position_, bytes.data(), wanted)
                               : copyThroughBlocks(bytes.data(), wanted);
  const std::int64_t kept = std::max<std::int64_t>(0, got);
  if (kept < wanted) bytes.resize(static_cast<unsigned int>(kept));
  position_ += kept;
  return bytes;
}

std::int64_t FileBlockStream::copyThroughBlocks(char* out, std::int64_t length) {
  std::int64_t done = 0;
  while (done < length) {
    // Six bytes from 16381 take two rounds: three end block 0, three begin block 1. Each view is
    // copied out before the next call, which may overwrite its memory.
    const std::string_view held = blocks_.at(*file_, position_ + done);
    if (held.empty()) break;
    const std::int64_t count = std::min<std::int64_t>(length - done, static_cast<std::int64_t>(held.size()));
    std::memcpy(out + done, held.data(), static_cast<std::size_t>(count));
    done += count;
  }
  return done;
}

void FileBlockStream::seek(long offset, Position from) {
  const std::int64_t base = from == Beginning ? 0 : from == Current ? position_ : length();
  // As fseek: a place before the start is refused, one past the end is taken.
  if (base + offset >= 0) position_ = base + offset;
}

}  // namespace songlib
