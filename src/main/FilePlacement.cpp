/*
 * Chooses the window page for a file from its first bytes, its size and its name. readFileHead
 * collects the bytes and size, and placeFile tests them from the strongest evidence to the
 * weakest, so the first match wins.
 */
#include "main/FilePlacement.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/Files.h"
#include "rbm/RbmFormat.h"
#include "rsrc2/Rsrc2Format.h"

namespace {

constexpr std::size_t kHeadSize = tolvane::kRSRC2MagicEnd;

bool isRsrc2(const FileHead& head) { return !tolvane::RSRC2Mismatch(head.bytes, head.size); }

bool isRbm(const FileHead& head) {
  // The length is tested first, so a file shorter than the header is never parsed as one.
  return head.bytes.size() >= tolvane::TRBMHeader::kSize &&
         tolvane::TRBMHeader::read(head.bytes).passesCheck();
}

std::string lowerExtension(const std::filesystem::path& name) {
  std::string extension = name.extension().string();
  // Takes unsigned char because std::tolower is undefined for negative values.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

}  // namespace

FileHead readFileHead(const std::filesystem::path& path) {
  // Refuses a pipe or device before opening it, so that naming one never blocks the window.
  const tolvane::InputFile file(path);
  FileHead head;
  head.size = file.size();
  // The minimum is taken in 64 bits, before narrowing, so a huge size can't wrap.
  head.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kHeadSize, head.size)));
  // Trims the buffer to what was really read, in case the file ended early.
  head.bytes.resize(file.readAt(0, head.bytes));
  return head;
}

FilePage placeFile(const FileHead& head, const std::filesystem::path& name) {
  // Content outranks the name: a file with the RSRC2 magic opens on that page even if it is called
  // "a.rbm".
  if (isRsrc2(head)) return FilePage::Rsrc2;
  if (isRbm(head)) return FilePage::Rbm;
  const std::string extension = lowerExtension(name);
  if (extension == ".bin" || extension == ".cnt") return FilePage::Explorer;
  if (extension == ".rbm") return FilePage::Rbm;
  if (extension == ".rsr") return FilePage::Rsr;
  if (!head.bytes.empty() && head.bytes[0] == 1) return FilePage::Rsr;
  return FilePage::Unknown;
}
