#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "rbm/RbmArchive.h"
#include "rbm/RbmSplice.h"

// Putting back a folder of pictures named as the export names them: every picture replaces
// its image, encoded unpacked in the image's own BitFormat, all in one splice.
namespace tolvane {

// A picture that gives its image new pixel data.
struct RbmImportedImage {
  std::size_t k = 0;                 // the image, from 0
  std::string picture;               // the picture's name in the folder
  std::uint32_t oldDataSize = 0;     // the image's ImageDataSize before
  std::vector<std::uint8_t> stream;  // the picture, unpacked in the image's BitFormat
};

// What importing a folder into an archive does, worked out before anything is written.
struct RbmImport {
  std::vector<RbmImportedImage> replaced;  // by image
  // The archive's other images, which keep their bytes: their picture encodes to the pixel
  // words of their current decode, or the folder has none for them.
  std::size_t unchanged = 0;
  std::vector<std::string> ignored;   // the folder's names of another form, sorted
  // What keeps the import from being made, one a picture (or a set of pictures for one
  // image), each naming its picture or the folder, by image number.
  std::vector<Error> problems;

  // The archive with the replaced images spliced in. It refers to `archive` and to this
  // import's streams, which must outlive it. Throws Error as RbmSplice does.
  RbmSplice splice(std::span<const std::uint8_t> archive) const;
};

// Every name in `folder` that is the base name of the archive at `archivePath` followed by
// an end that rbmExportNumber takes is a picture for that image. A problem is listed, and
// nothing else looked at, for a picture whose number names no image, two pictures for one
// image, an image whose record cannot take new pixel data (see rbmSpliceTarget), whose
// BitFormat is neither 16 nor 18 or whose header gives a size no picture can have, a
// picture that cannot be read, and a picture of another size than its image. The entry and image checks (EntryMarker,
// Unknown3) are not made, as a single replacement does not make them. Throws Error when the
// folder cannot be read.
RbmImport planRbmImport(const RbmArchive& archive, const std::filesystem::path& archivePath,
                        const std::filesystem::path& folder);

// An import refused for its problems: "<folder>: 2 problems, nothing imported", then each
// problem on a line of its own.
class RbmImportRefused : public FileFailure {
public:
  RbmImportRefused(const std::filesystem::path& folder, const std::vector<Error>& problems);
};

}  // namespace tolvane
