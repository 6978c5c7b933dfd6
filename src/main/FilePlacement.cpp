#include "main/FilePlacement.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <system_error>

#include "base/Errors.h"
#include "base/LittleEndian.h"

namespace {

constexpr std::size_t kRsrc2HeaderAt = 0x8000;
constexpr std::uint64_t kRsrc2MinimumSize = 34408;
constexpr std::uint32_t kRsrc2Magic = 0x5A5B5C5D;
constexpr std::uint32_t kRbmMarker = 256;
constexpr std::size_t kHeadSize = kRsrc2HeaderAt + 4;

bool isRsrc2(const FileHead& head) {
  return head.size >= kRsrc2MinimumSize && head.bytes.size() >= kHeadSize &&
         tolvane::readU32le(head.bytes, kRsrc2HeaderAt) == kRsrc2Magic;
}

bool isRbm(const FileHead& head) {
  return head.bytes.size() >= 12 && tolvane::readU32le(head.bytes, 0) == 0 &&
         tolvane::readU32le(head.bytes, 4) == kRbmMarker;
}

std::string lowerExtension(const std::filesystem::path& name) {
  std::string extension = name.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

tolvane::Error cannotOpen(const std::filesystem::path& path, const std::string& why) {
  return tolvane::Error("Cannot open file \"" + path.string() + "\". " + why);
}

}  // namespace

FileHead readFileHead(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  if (error) throw cannotOpen(path, error.message());
  if (!std::filesystem::is_regular_file(status)) throw cannotOpen(path, "It is not a regular file.");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw cannotOpen(path, "It cannot be read.");
  FileHead head;
  head.size = std::filesystem::file_size(path, error);
  head.bytes.resize(kHeadSize);
  in.read(reinterpret_cast<char*>(head.bytes.data()), std::streamsize(kHeadSize));
  head.bytes.resize(static_cast<std::size_t>(in.gcount()));
  return head;
}

FilePage placeFile(const FileHead& head, const std::filesystem::path& name) {
  if (isRsrc2(head)) return FilePage::Rsrc2;
  if (isRbm(head)) return FilePage::Rbm;
  const std::string extension = lowerExtension(name);
  if (extension == ".bin" || extension == ".cnt") return FilePage::Explorer;
  if (extension == ".rbm") return FilePage::Rbm;
  if (extension == ".rsr") return FilePage::Rsr;
  if (!head.bytes.empty() && head.bytes[0] == 1) return FilePage::Rsr;
  return FilePage::Unknown;
}
