#pragma once

#include <taglib/tiostream.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/read_only_file.h"

namespace songlib {

/// The last blocks of a file that a FileBlockStream read, kept for the next reads
/// of the same stretches: the tag formats read the same few places of a file
/// again and again. Lent to one stream at a time, it keeps its memory from one
/// file to the next.
class FileBlocks {
 public:
  static constexpr std::int64_t kBlockBytes = 16 * 1024;
  static constexpr std::size_t kBlocks = 4;

  FileBlocks();
  /// Forgets the blocks: the next reads are of another file.
  void clear();
  /// The bytes of the file from offset to the end of offset's block (fewer at
  /// the end of the file), read from file unless kept; empty when it fails.
  std::string_view at(platform::ReadOnlyFile& file, std::int64_t offset);

 private:
  struct Block {
    std::int64_t index = -1;  // of the block in the file; -1: none
    std::int64_t bytes = 0;   // held, fewer than kBlockBytes at the file's end
    std::uint64_t lastUse = 0;
  };
  Block& load(platform::ReadOnlyFile& file, std::int64_t index);

  std::array<Block, kBlocks> blocks_;
  std::vector<char> memory_;  // kBlocks blocks of kBlockBytes
  std::uint64_t uses_ = 0;
};

/// A music file as TagLib reads it, opened only to read: each read is served
/// from the blocks kept (one call of the system per block of the file at most,
/// and none to move about), a long read straight from the file. Writes are
/// refused, as from a read-only TagLib::FileStream. One thread at a time.
class FileBlockStream : public TagLib::IOStream {
 public:
  /// Opens path (UTF-8) with blocks, cleared, for its reads; isOpen() tells
  /// whether it opened, openResult() why not.
  FileBlockStream(const std::string& path, FileBlocks* blocks);

  const platform::Result& openResult() const { return opened_; }

  TagLib::FileName name() const override;
  TagLib::ByteVector readBlock(unsigned long length) override;
  void writeBlock(const TagLib::ByteVector&) override {}
  void insert(const TagLib::ByteVector&, unsigned long = 0, unsigned long = 0) override {}
  void removeBlock(unsigned long = 0, unsigned long = 0) override {}
  bool readOnly() const override { return true; }
  bool isOpen() const override { return file_ != nullptr; }
  void seek(long offset, Position from = Beginning) override;
  long tell() const override { return static_cast<long>(position_); }
  long length() override { return file_ ? static_cast<long>(file_->size()) : 0; }
  void truncate(long) override {}

 private:
  // Copies up to length bytes at position_ into out through the blocks; the
  // bytes copied.
  std::int64_t copyThroughBlocks(char* out, std::int64_t length);

  const std::filesystem::path name_;  // the system's own form, as TagLib names files
  FileBlocks& blocks_;
  std::unique_ptr<platform::ReadOnlyFile> file_;
  platform::Result opened_;
  std::int64_t position_ = 0;
};

}  // namespace songlib
