/*
 * Checks little-endian access to plain byte ranges and the stream that keeps a position over its
 * own bytes. The cases concentrate on the edges: the last position where a value fits, offsets
 * that overflow, gaps left by seeking, and failed calls that must leave the state unchanged.
 */
#include "base/ByteStream.h"
#include "base/Errors.h"
#include "base/LittleEndian.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace tolvane {
namespace {

TEST(LittleEndian, ReadsAndWritesAtTheLastWholePosition) {
  std::array<std::uint8_t, 6> bytes{};
  writeU32le(bytes, 2, 0x11223344);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 6>{0, 0, 0x44, 0x33, 0x22, 0x11}));
  EXPECT_EQ(readU32le(bytes, 2), 0x11223344u);
  writeU16le(bytes, 0, 0xBEEF);
  EXPECT_EQ(readU16le(bytes, 0), 0xBEEF);
  // The first four bytes are now EF BE 44 33, so this read spans the results of both writes.
  EXPECT_EQ(readU32le(bytes, 0), 0x3344BEEFu);
}

TEST(LittleEndian, AccessPastTheEndThrows) {
  std::array<std::uint8_t, 4> bytes{0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(readU32le(bytes, 0), 0xFFFFFFFFu);
  // A 32-bit value fits four bytes only at offset 0; from offset 1 it would need a fifth byte.
  EXPECT_THROW(readU32le(bytes, 1), ReadError);
  EXPECT_THROW(readU16le(bytes, 3), ReadError);
  EXPECT_THROW(readU32le(bytes, SIZE_MAX - 1), ReadError);  // offset + width overflows
  EXPECT_THROW(readU16le(std::span<const std::uint8_t>{}, 0), ReadError);
  EXPECT_THROW(writeU32le(bytes, 1, 0), Error);
  // SIZE_MAX + 2 wraps round to 1, which a plain comparison with the size of 4 would let through.
  EXPECT_THROW(writeU16le(bytes, SIZE_MAX, 0), Error);
}

TEST(ByteStream, ReadPastTheEndThrowsWithTheUserText) {
  ByteStream stream(std::vector<std::uint8_t>{1, 2, 3});
  EXPECT_EQ(stream.readU16le(), 0x0201);
  try {
    stream.readU16le();
    FAIL() << "no ReadError";
  } catch (const ReadError& e) {
    EXPECT_STREQ(e.what(), "Read beyond end of file");
  }
  EXPECT_EQ(stream.position(), 2u) << "a failed read must not move the position";
  EXPECT_EQ(stream.readU8(), 3);
  // Seeking past the end is allowed; remaining() must then give 0 and not wrap below zero.
  stream.seek(100);
  EXPECT_EQ(stream.remaining(), 0u);
  EXPECT_THROW(stream.readU8(), ReadError);
}

TEST(ByteStream, WritesGrowTheStreamAndFillGapsWithZero) {
  ByteStream stream;
  stream.writeU32le(0xAABBCCDD);
  // The stream holds four bytes here, so writing at 6 has to fill bytes 4 and 5 with zero.
  stream.seek(6);
  stream.writeU16le(0x0102);
  EXPECT_EQ(std::vector<std::uint8_t>(stream.bytes().begin(), stream.bytes().end()),
            (std::vector<std::uint8_t>{0xDD, 0xCC, 0xBB, 0xAA, 0, 0, 0x02, 0x01}));
  stream.seek(1);
  stream.writeU8(0x55);  // overwrite in place
  EXPECT_EQ(stream.size(), 8u);
  EXPECT_EQ(stream.bytes()[1], 0x55);
  stream.resize(10);
  // The one-byte write at 1 left the position at 2, and resizing must not move it.
  EXPECT_EQ(stream.position(), 2u);
  EXPECT_EQ(stream.bytes()[9], 0);
}

TEST(ByteStream, CopyFromTakesBytesAtTheSourcePosition) {
  ByteStream source(std::vector<std::uint8_t>{9, 8, 7, 6, 5});
  source.seek(1);
  ByteStream target(std::vector<std::uint8_t>{1, 1, 1, 1});
  target.seek(2);
  // Takes 8, 7, 6 from the source and puts them at 2, 3 and 4: two bytes are overwritten and one
  // is appended.
  target.copyFrom(source, 3);
  EXPECT_EQ(source.position(), 4u);
  EXPECT_EQ(std::vector<std::uint8_t>(target.bytes().begin(), target.bytes().end()),
            (std::vector<std::uint8_t>{1, 1, 8, 7, 6}));
  // The source stands at 4 of 5 bytes, so only one is left to copy.
  EXPECT_THROW(target.copyFrom(source, 2), ReadError);
  EXPECT_EQ(target.size(), 5u) << "a failed copy must not change the target";

  // Copying a stream onto its own end grows it; the bytes must not be read after the move.
  std::vector<std::uint8_t> pattern(4096);
  for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 7);
  ByteStream self(pattern);
  self.copyFrom(self, pattern.size());
  ASSERT_EQ(self.size(), 2 * pattern.size());
  EXPECT_TRUE(std::equal(pattern.begin(), pattern.end(), self.bytes().begin() + pattern.size()));
}

}  // namespace
}  // namespace tolvane
