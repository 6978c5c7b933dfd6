#include "main/FilePlacement.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <system_error>

#include "base/Errors.h"
#include "base/LittleEndian.h"
#include "rbm/RbmFormat.h"
#include "rsrc2/Rsrc2Format.h"

namespace {

constexpr std::size_t kHeadSize = tolvane::kRSRC2HeaderOffset + 4;

// An RSRC2 file is at least as long as its fixed part and has its magic word at 0x8000.
bool isRsrc2(const FileHead& head) {
  return head.size >= tolvane::kRSRC2DataOffset && head.bytes.size() >= kHeadSize &&
         tolvane::readU32le(head.bytes, tolvane::kRSRC2HeaderOffset) == tolvane::kRSRC2Magic;
}

bool isRbm(const FileHead& head) {
  return head.bytes.size() >= tolvane::TRBMHeader::kSize &&
         tolvane::TRBMHeader::read(head.bytes).passesCheck();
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
