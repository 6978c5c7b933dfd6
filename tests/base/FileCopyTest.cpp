// FileSink::copy: ranges of another file copied into the file being written, by the kernel
// where it can (copy_file_range, or splice through a pipe), through a buffer where it refuses
// (another file system). FileSink::write of many pieces at once.
#include "base/Errors.h"
#include "base/FileFaults.h"
#include "base/Files.h"

#include <gtest/gtest.h>

#include "StepFaults.h"
#include "TestFolder.h"

#include <algorithm>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t count) {
  return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
               bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// Writes "<" + the range of `source` + ">" as the file `target`; the steps it took in `faults`.
void copyInto(const fs::path& target, const fs::path& source, std::uint64_t offset, std::uint64_t count,
              testing::StepFaults& faults) {
  const InputFile from(source);
  const ScopedFileFaults installed(faults);
  replaceFile(target, [&](FileSink& sink) {
    sink.write(Bytes{'<'});
    sink.copy(from, offset, count);
    sink.write(Bytes{'>'});
  });
}

Bytes framed(const Bytes& inside) {
  Bytes all(inside.size() + 2, '<');
  std::copy(inside.begin(), inside.end(), all.begin() + 1);
  all.back() = '>';
  return all;
}

// A folder on another file system than the test folder's, where the kernel refuses to copy
// between the two; empty when there is none.
fs::path otherFileSystem(const fs::path& here) {
  const fs::path memory = "/dev/shm";
  std::error_code error;
  if (!fs::is_directory(memory, error)) return {};
  const auto a = fileIdentity(memory), b = fileIdentity(here);
  return a && b && a->device != b->device ? memory : fs::path();
}

// The copy lands one byte into the file, after "<". Bytes that land at their place within a
// page go in one copy_file_range; a megabyte or more landing elsewhere goes through a pipe of
// 1 MiB, one write step a piece.
TEST(FileCopy, TheKernelCopiesInPiecesByWhereTheBytesLand) {
  TestFolder folder;
  const auto source = folder.path() / "source.bin";
  const Bytes bytes = pattern((3 << 20) + 4096);
  writeWholeFile(source, bytes);
  const struct {
    std::uint64_t offset, count;
    int pieces;
  } cases[] = {
      {1, 3 << 20, 1},              // lands where it is read
      {4097, (3 << 20) - 5, 1},     // a page further, the same place within it
      {5, (3 << 20) - 9, 3},        // 4 bytes off: through the pipe
      {2, (1 << 20) + 1, 2},        // a byte more than a pipe's worth
      {5, (1 << 20) - 1, 1},        // less than a megabyte: one copy_file_range
      {4000, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset << ", count " << c.count);
    testing::StepFaults counted;
    copyInto(folder.path() / "copy.bin", source, c.offset, c.count, counted);
    EXPECT_EQ(readWholeFile(folder.path() / "copy.bin"), framed(slice(bytes, c.offset, c.count)));
    EXPECT_EQ(counted.count(FileStep::Write), 2 + c.pieces);  // "<", the pieces, ">"
  }
}

// More pieces than one writev takes (1024), empty ones among them: all in order, in whole
// system calls of many pieces each.
TEST(FileCopy, ManyPiecesAreWrittenInOrderInFewWrites) {
  TestFolder folder;
  const Bytes bytes = pattern(3000 * 7);
  std::vector<std::span<const std::uint8_t>> pieces;
  for (std::size_t i = 0; i < 3000; ++i) {
    pieces.push_back(std::span(bytes).subspan(i * 7, 7));
    if (i % 100 == 0) pieces.emplace_back();
  }
  testing::StepFaults counted;
  {
    const ScopedFileFaults installed(counted);
    replaceFile(folder.path() / "pieces.bin", [&](FileSink& sink) { sink.write(pieces); });
  }
  EXPECT_EQ(readWholeFile(folder.path() / "pieces.bin"), bytes);
  EXPECT_EQ(counted.count(FileStep::Write), 3);
}

// Between file systems copy_file_range refuses; a pipe takes bytes that land elsewhere within
// a page, and the others pass through a buffer of a megabyte.
TEST(FileCopy, FromAnotherFileSystemThePipeOrABufferOfAMegabyteCopies) {
  TestFolder folder;
  const auto elsewhere = otherFileSystem(folder.path());
  if (elsewhere.empty()) GTEST_SKIP() << "no second file system (/dev/shm) on this machine";
  const auto source = elsewhere / ("tolvane-copy-" + std::to_string(::getpid()));
  const Bytes bytes = pattern((3 << 20) + 10);
  writeWholeFile(source, bytes);
  const struct {
    std::uint64_t offset;
    int steps;
  } cases[] = {
      {1, 7},  // "<", the refused kernel copy, four pieces of at most 1 MiB, ">"
      {3, 6},  // "<", four pieces through the pipe, ">"
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "offset " << c.offset);
    testing::StepFaults counted;
    copyInto(folder.path() / "copy.bin", source, c.offset, bytes.size() - c.offset, counted);
    EXPECT_EQ(readWholeFile(folder.path() / "copy.bin"), framed(slice(bytes, c.offset, bytes.size() - c.offset)));
    EXPECT_EQ(counted.count(FileStep::Write), c.steps);
  }
  fs::remove(source);
}

// By copy_file_range and through the pipe alike: a source shorter than the range, or a failed
// write, leaves the old file as it was.
TEST(FileCopy, ASourceThatEndsTooEarlyOrAFailedCopyKeepsTheOldFile) {
  const struct {
    const char* how;
    std::size_t sourceSize;
    std::uint64_t earlyOffset, earlyCount;
    int failingStep;  // a write step of the copy of `count` bytes from `offset`
    std::uint64_t offset, count;
  } cases[] = {
      {"copy_file_range", 100, 60, 50, 2, 0, 100},
      {"the pipe", 3 << 20, 6, 3 << 20, 3, 6, 2 << 20},  // step 3: the pipe's second piece
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    TestFolder folder;
    const auto source = folder.path() / "source.bin";
    writeWholeFile(source, pattern(c.sourceSize));
    const auto target = folder.path() / "copy.bin";
    writeWholeFile(target, Bytes{'o', 'l', 'd'});
    testing::StepFaults counted;
    try {
      copyInto(target, source, c.earlyOffset, c.earlyCount, counted);
      ADD_FAILURE() << "copied past the end";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot read \"" + source.string() + "\": it ends at byte " +
                                               std::to_string(c.sourceSize) +
                                               ", before the bytes to copy; it changed while it was read.");
    }
    testing::StepFaults failing({FileStep::Write, c.failingStep});
    try {
      copyInto(target, source, c.offset, c.count, failing);
      ADD_FAILURE() << "the failed copy went through";
    } catch (const Error& error) {
      EXPECT_EQ(std::string(error.what()), "Cannot write file \"" + target.string() + "\". No space left on device");
    }
    EXPECT_EQ(readWholeFile(target), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2)
        << "a temporary file stayed";
  }
}

}  // namespace
}  // namespace tolvane
