#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tolvane {

// The archive with the pixel data of image k (from 0) replaced by `stream`.
//
// A stream of the old length overwrites the old pixel data and changes nothing else. A
// stream of another length, d bytes longer (or shorter), is spliced in: the bytes behind
// the old pixel data follow the new stream, image k's ImageDataSize becomes the stream's
// length and its entry's RecordSize 40 more, and every entry whose record lay behind the
// old pixel data has its ImageOffset moved by d (modulo 2^32). In an archive whose records
// lie back to back in index order these are exactly the entries after k. The header, the
// order of the entries and every other field and byte stay as they were.
//
// Throws Error, before anything is built, when the archive's header or index cannot be
// read, there is no image k, its record lies inside the header and index or runs past the
// end of the file, or the new archive would not fit 32-bit offsets.
std::vector<std::uint8_t> SpliceRBM(std::span<const std::uint8_t> archive, std::size_t k,
                                    std::span<const std::uint8_t> stream);

}  // namespace tolvane
