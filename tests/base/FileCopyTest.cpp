// FileSink::copy: ranges of another file copied into the file being written, by the kernel
// where it can, through a buffer where it refuses (another file system). FileSink::write of
// many pieces at once.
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

TEST(FileCopy, TheKernelCopiesARangeInOnePiece) {
  TestFolder folder;
  const auto source = folder.path() / "source.bin";
  const Bytes bytes = pattern(3 << 20);
  writeWholeFile(source, bytes);
  testing::StepFaults counted;
  copyInto(folder.path() / "copy.bin", source, 5, bytes.size() - 9, counted);
  EXPECT_EQ(readWholeFile(folder.path() / "copy.bin"), framed(slice(bytes, 5, bytes.size() - 9)));
  EXPECT_EQ(counted.count(FileStep::Write), 3);  // "<", the copy, ">"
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

TEST(FileCopy, FromAnotherFileSystemTheBytesPassThroughABufferOfAMegabyte) {
  TestFolder folder;
  const auto elsewhere = otherFileSystem(folder.path());
  if (elsewhere.empty()) GTEST_SKIP() << "no second file system (/dev/shm) on this machine";
  const auto source = elsewhere / ("tolvane-copy-" + std::to_string(::getpid()));
  const Bytes bytes = pattern((3 << 20) + 10);
  writeWholeFile(source, bytes);
  testing::StepFaults counted;
  copyInto(folder.path() / "copy.bin", source, 3, bytes.size() - 3, counted);
  fs::remove(source);
  EXPECT_EQ(readWholeFile(folder.path() / "copy.bin"), framed(slice(bytes, 3, bytes.size() - 3)));
  // "<", the refused kernel copy, four pieces of at most 1 MiB, ">".
  EXPECT_EQ(counted.count(FileStep::Write), 7);
}

TEST(FileCopy, ASourceThatEndsTooEarlyOrAFailedCopyKeepsTheOldFile) {
  TestFolder folder;
  const auto source = folder.path() / "source.bin";
  writeWholeFile(source, pattern(100));
  const auto target = folder.path() / "copy.bin";
  writeWholeFile(target, Bytes{'o', 'l', 'd'});
  testing::StepFaults counted;
  try {
    copyInto(target, source, 60, 50, counted);
    ADD_FAILURE() << "copied past the end";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot read \"" + source.string() +
                                             "\": it ends at byte 100, before the bytes to copy; it changed while "
                                             "it was read.");
  }
  testing::StepFaults failing({FileStep::Write, 2});
  try {
    copyInto(target, source, 0, 100, failing);
    ADD_FAILURE() << "the failed copy went through";
  } catch (const Error& error) {
    EXPECT_EQ(std::string(error.what()), "Cannot write file \"" + target.string() + "\". No space left on device");
  }
  EXPECT_EQ(readWholeFile(target), (Bytes{'o', 'l', 'd'}));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2)
      << "a temporary file stayed";
}

}  // namespace
}  // namespace tolvane
