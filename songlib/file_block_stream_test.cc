#include "songlib/file_block_stream.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/temp_dir.h"

namespace {

using songlib::FileBlocks;
using songlib::FileBlockStream;
using testing_support::TempDir;

constexpr long kBlock = static_cast<long>(FileBlocks::kBlockBytes);

// size bytes of counting ("0,1,2,..."), so that a stretch from the wrong place shows.
std::string numbered(std::size_t size, const std::string& mark = "") {
  std::string bytes;
  for (std::size_t i = 0; bytes.size() < size; ++i) bytes += mark + std::to_string(i) + ",";
  bytes.resize(size);
  return bytes;
}

std::string text(const TagLib::ByteVector& bytes) { return std::string(bytes.data(), bytes.size()); }

// Reads of all kinds, one after another on one stream, as the tag formats make
// them: each gives the file's bytes at the place the one before left, and the
// place moves on by what was read. More blocks are touched than are kept.
TEST(FileBlockStream, EveryReadGivesTheFilesBytesWhereverItStands) {
  TempDir dir;
  const long size = 9 * kBlock + 123;
  const std::string content = numbered(static_cast<std::size_t>(size));
  FileBlocks blocks;
  FileBlockStream stream(dir.write("song.mp3", content), &blocks);
  ASSERT_TRUE(stream.isOpen());
  EXPECT_EQ(size, stream.length());
  using P = TagLib::IOStream::Position;
  struct Step {
    long offset;
    P from;
    unsigned long length;
  } steps[] = {
      {0, P::Beginning, 10},            // a header
      {-128, P::End, 128},              // a tag at the end
      {0, P::Beginning, 10},            // the header again, kept
      {kBlock - 3, P::Beginning, 6},    // across two blocks
      {5 * kBlock, P::Current, 1000},   // on from there
      {2 * kBlock, P::Beginning, static_cast<unsigned long>(3 * kBlock)},  // longer than a block
      {-20, P::End, 100},               // across the end: what is there
      {7 * kBlock, P::Beginning, 1},    // a fifth and sixth block, pushing out older ones
      {8 * kBlock + 5, P::Beginning, static_cast<unsigned long>(kBlock)},
      {0, P::Beginning, 10},            // the first block, read again
      {3 * kBlock, P::Beginning, 0},
      {10, P::End, 10},                 // past the end: nothing, the place taken
      {-5, P::Beginning, 4},            // before the start: refused, the place kept
  };
  long expectedAt = 0;
  for (const Step& step : steps) {
    const long base = step.from == P::Beginning ? 0 : step.from == P::Current ? expectedAt : size;
    if (base + step.offset >= 0) expectedAt = base + step.offset;
    stream.seek(step.offset, step.from);
    ASSERT_EQ(expectedAt, stream.tell()) << step.offset;
    const std::string expected = expectedAt >= size ? "" : content.substr(static_cast<std::size_t>(expectedAt), step.length);
    EXPECT_EQ(expected, text(stream.readBlock(step.length))) << "at " << expectedAt << " for " << step.length;
    expectedAt += static_cast<long>(expected.size());
    EXPECT_EQ(expectedAt, stream.tell());
  }
}

// One thread's blocks serve file after file: nothing of the one before shows.
TEST(FileBlockStream, BlocksLentToTheNextFileHoldNothingOfTheLast) {
  TempDir dir;
  const std::string first = numbered(3 * kBlock, "a"), second = numbered(2 * kBlock + 7, "b");
  FileBlocks blocks;
  {
    FileBlockStream stream(dir.write("a.flac", first), &blocks);
    stream.seek(0);
    stream.readBlock(100);
    stream.seek(-100, TagLib::IOStream::End);
    stream.readBlock(100);
  }
  FileBlockStream stream(dir.write("b.flac", second), &blocks);
  EXPECT_EQ(second.substr(0, 100), text(stream.readBlock(100)));
  stream.seek(2 * kBlock);
  EXPECT_EQ(second.substr(2 * kBlock), text(stream.readBlock(100)));
}

// A file that cannot be opened says why; the stream then reads nothing and
// stays empty, as TagLib expects of a stream that did not open.
TEST(FileBlockStream, AFileThatDoesNotOpenSaysWhy) {
  TempDir dir;
  FileBlocks blocks;
  FileBlockStream stream(dir.file("missing.ogg"), &blocks);
  EXPECT_FALSE(stream.isOpen());
  EXPECT_FALSE(stream.openResult().reason.empty());
  EXPECT_EQ(0, stream.length());
  EXPECT_EQ(0u, stream.readBlock(10).size());
}

}  // namespace
