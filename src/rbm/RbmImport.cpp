#include "rbm/RbmImport.h"

#include <algorithm>
#include <map>
#include <optional>

#include "base/Errors.h"
#include "base/Files.h"
#include "base/PictureLoader.h"
#include "rbm/RbmExportNames.h"
#include "rbm/RbmRecords.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// The callers make sure no codec message can arise.
const CodecMessageSink kNoCodecMessage = [](const CodecMessage& m) { throw Error(std::string(m.text)); };

std::vector<std::uint8_t> unpackedStream(Picture picture, std::uint8_t bitFormat) {
  auto stream = EncodeBitmap(picture, bitFormat, false, kNoCodecMessage);
  return std::move(*stream).release();
}

// Image k as it is now; Error naming the picture when it cannot take new pixel data.
Picture currentPicture(const RbmArchive& archive, const RbmRecords& records, std::size_t k,
                       const fs::path& picture) {
  try {
    rbmSpliceTarget(archive.bytes(), archive.header(), archive.index(), records, k);
    const auto header = archive.imageHeader(k);
    if (!header.hasCodecBitFormat()) throw Error(rbmBitFormatProblem(k, header) + ": it cannot be replaced");
    return *archive.decodeImage(k, header, kNoCodecMessage);
  } catch (const Error& e) {
    throw Error(picture.string() + ": " + e.what());
  }
}

// The picture in `path` for image k, which looks as `current` does: nullopt when its pixels
// encode to the same pixel words, so that the image keeps its bytes, packed or not.
std::optional<RbmImportedImage> importedImage(const RbmArchive& archive, const RbmRecords& records, std::size_t k,
                                              const fs::path& folder, const std::string& name) {
  const auto path = folder / name;
  const auto current = currentPicture(archive, records, k, path);
  const auto header = archive.imageHeader(k);
  std::optional<Picture> picture;
  try {
    picture = loadPicture(path, PictureSize{header.Width, header.Height});
  } catch (const PictureSizeMismatch& e) {
    throw Error(path.string() + ": the picture is " + pictureSizeText(e.declared) + " pixels, " +
                rbmImageLabel(k) + " is " + pictureSizeText(e.expected));
  }
  auto stream = unpackedStream(std::move(*picture), header.codecBitFormat());
  if (stream == unpackedStream(current, header.codecBitFormat())) return std::nullopt;
  return RbmImportedImage{k, name, header.ImageDataSize, std::move(stream)};
}

std::string joinedNames(const std::vector<std::string>& names) {
  std::string joined;
  for (const auto& name : names) joined += (joined.empty() ? "" : ", ") + name;
  return joined;
}

}  // namespace

RbmSplice RbmImport::splice(std::span<const std::uint8_t> archive) const {
  std::vector<RbmReplacement> replacements;
  replacements.reserve(replaced.size());
  for (const auto& image : replaced) replacements.push_back({image.k, image.stream});
  return RbmSplice(archive, replacements);
}

RbmImport planRbmImport(const RbmArchive& archive, const fs::path& archivePath, const fs::path& folder) {
  RbmImport plan;
  std::map<std::uint64_t, std::vector<std::string>> pictures;  // by image number
  for (const auto& entry : FolderReader::open(folder).list()) {
    if (const auto number = rbmImageNumberOfName(archivePath, entry.name))
      pictures[*number].push_back(entry.name);
    else
      plan.ignored.push_back(entry.name);
  }
  std::sort(plan.ignored.begin(), plan.ignored.end());

  const RbmRecords records(archive.bytes(), archive.index());
  for (auto& [number, names] : pictures) {
    std::sort(names.begin(), names.end());
    if (number == 0 || number > archive.imageCount()) {
      for (const auto& name : names)
        plan.problems.push_back((folder / name).string() + ": there is no RBM image " + std::to_string(number) +
                                ": the archive has " + std::to_string(archive.imageCount()) + " images");
      continue;
    }
    const auto k = static_cast<std::size_t>(number - 1);
    if (names.size() > 1) {
      plan.problems.push_back(folder.string() + ": more than one picture for " + rbmImageLabel(k) + ": " +
                              joinedNames(names));
      continue;
    }
    try {
      if (auto image = importedImage(archive, records, k, folder, names.front()))
        plan.replaced.push_back(std::move(*image));
    } catch (const Error& e) {
      plan.problems.push_back(e.what());
    }
  }
  plan.unchanged = archive.imageCount() - plan.replaced.size();
  return plan;
}

}  // namespace tolvane
