/*
 * Keeps the edited image as a list of byte ranges, pointing partly into the source file and partly
 * into new data the edit owns, so that no change copies the whole image. Cuts and new bytes all go
 * through replace(), which first moves the records in the header and table copies and then
 * rebuilds the list, leaving both in step for the next change. build() joins the ranges and stores
 * the copies.
 */
#include "rsrc2/Rsrc2Edit.h"

#include <algorithm>
#include <string>

#include "rsrc2/Rsrc2Rewrite.h"

namespace tolvane {

RSRC2Edit::RSRC2Edit(const RSRC2File& file)
    : header_(file.header), table_(file.table), size_(file.image.size()),
      pieces_{{file.image.data(), file.image.size()}} {}

// Clips each piece to the wanted range. With pieces of 10 and 5 bytes, [8, 12) gives the last 2
// bytes of the first and the first 2 of the second.
std::vector<RSRC2Edit::Piece> RSRC2Edit::slice(std::uint64_t from, std::uint64_t to) const {
  std::vector<Piece> out;
  std::uint64_t start = 0;
  for (const auto& piece : pieces_) {
    const std::uint64_t end = start + piece.size;
    const auto a = std::max(start, from), b = std::min(end, to);
    if (a < b) out.push_back({piece.bytes + (a - start), static_cast<std::size_t>(b - a)});
    start = end;
  }
  return out;
}

void RSRC2Edit::replace(RSRC2Target target, std::vector<std::uint8_t> data) {
  const auto place = MoveForRSRC2Rewrite(header_, table_, size_, target, data.size());
  auto pieces = slice(0, place.offset);
  const auto& stored = data_.emplace_back(std::move(data));
  pieces.push_back({stored.data(), stored.size()});
  // The tail must be cut while pieces_ and size_ still describe the image before this change.
  const auto behind = slice(std::uint64_t{place.offset} + place.size, size_);
  pieces.insert(pieces.end(), behind.begin(), behind.end());
  pieces_ = std::move(pieces);
  size_ = size_ - place.size + stored.size();
}

void RSRC2Edit::append(int animation, std::vector<std::uint8_t> data, std::uint32_t duration) {
  const auto slot = InsertRSRC2Frame(table_, animation);
  const auto frame = RSRC2Target::frame(animation, slot);
  replace(frame, std::move(data));
  setDuration(frame, duration);
}

void RSRC2Edit::removeLast(int animation) {
  const auto used = RSRC2UsedFrames(table_, animation);
  if (used == 0)
    throw Error("RSRC2 animation " + std::to_string(animation + 1) + " (" +
                std::string(kRSRC2AnimationNames.at(std::size_t(animation))) + ") has no frame to remove");
  // With 3 frames, slot 2 is emptied and the count becomes 2.
  replace(RSRC2Target::frame(animation, used - 1), {});
  RSRC2FrameCount(table_, animation) = used - 1;
}

void RSRC2Edit::setDuration(RSRC2Target frame, std::uint32_t duration) {
  RSRC2Slots(table_, frame.animation()).at(frame.slot).Duration = duration;
}

RSRC2File RSRC2Edit::build() const {
  RSRC2File file{{}, header_, table_};
  file.image.reserve(static_cast<std::size_t>(size_));
  for (const auto& piece : pieces_) file.image.insert(file.image.end(), piece.bytes, piece.bytes + piece.size);
  // The joined bytes still carry the source's header and table, so the copies must be written over
  // them last.
  StoreRSRC2Tables(file.image, header_, table_);
  return file;
}

}  // namespace tolvane
