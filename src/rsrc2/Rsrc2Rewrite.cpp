#include "rsrc2/Rsrc2Rewrite.h"

#include <algorithm>
#include <limits>
#include <string>

namespace tolvane {
namespace {

constexpr std::uint64_t kMaxImageSize = std::numeric_limits<std::uint32_t>::max();

std::uint32_t& sizeField(TRSRC2Header& header, TRSRC2Table& table, RSRC2Target target) {
  if (target.rank == 0) return header.InternalSize;
  if (target.rank == 1) return header.ExternalSize;
  return RSRC2Slots(table, target.animation())[target.slot].Size;
}

// Moves the used slots of `animation` from `firstSlot` on.
void moveFrames(TRSRC2Table& table, int animation, std::uint32_t firstSlot, std::uint32_t d) {
  auto& slots = RSRC2Slots(table, animation);
  const auto used = RSRC2UsedFrames(table, animation);
  for (std::uint32_t j = firstSlot; j < used; ++j) slots[j].Offset += d;
}

std::uint32_t endOf(const TRSRC2Frame& frame) { return frame.Offset + frame.Size; }

std::uint32_t soundEnd(const TRSRC2Section& section) { return section.SoundOffset + section.SoundSize; }

}  // namespace

void MoveRSRC2Offsets(TRSRC2Header& header, TRSRC2Table& table, RSRC2Target target,
                      std::uint32_t newLength) {
  const RSRC2Place old = RSRC2PlaceOf(header, table, target);
  const std::uint32_t d = newLength - old.size;
  sizeField(header, table, target) = newLength;
  if (target.rank == 0) {
    header.ExternalOffset += d;
    header.FollowsInternal += d;
  }
  if (target.isFrame()) {
    moveFrames(table, target.animation(), target.slot + 1, d);
    for (int k = target.animation() + 1; k < kRSRC2Animations; ++k) moveFrames(table, k, 0, d);
  } else {
    for (int k = 0; k < kRSRC2Animations; ++k) moveFrames(table, k, 0, d);
  }
  header.FollowsAll += d;
  const std::uint64_t oldEnd = std::uint64_t{old.offset} + old.size;
  for (auto& section : table.Sections)
    if (section.SoundOffset >= oldEnd) section.SoundOffset += d;
}

RSRC2Place CheckRSRC2Target(const RSRC2File& file, RSRC2Target target) {
  const auto place = RSRC2PlaceOf(file, target);
  ReadRSRC2Item(file.image, place.offset, place.size, RSRC2Describe(target));
  if (place.offset < kRSRC2DataOffset)
    throw ReadError("RSRC2 " + RSRC2Describe(target) + ": its data at offset " + std::to_string(place.offset) +
                    " lies in front of the data area, which starts at offset " +
                    std::to_string(kRSRC2DataOffset));
  return place;
}

RSRC2File RewriteRSRC2(const RSRC2File& file, RSRC2Target target, std::span<const std::uint8_t> newData,
                       std::optional<std::uint32_t> duration) {
  const auto place = CheckRSRC2Target(file, target);
  const std::uint64_t newSize = file.image.size() - place.size + newData.size();
  if (newSize > kMaxImageSize)
    throw Error("RSRC2 " + RSRC2Describe(target) + ": with " + std::to_string(newData.size()) +
                " bytes of new data the file would have " + std::to_string(newSize) +
                " bytes, more than 32-bit offsets can address");
  RSRC2File result{{}, file.header, file.table};
  if (newData.size() == place.size) {
    result.image = file.image;
    std::copy(newData.begin(), newData.end(), result.image.begin() + place.offset);
    return result;
  }
  MoveRSRC2Offsets(result.header, result.table, target, static_cast<std::uint32_t>(newData.size()));
  if (target.isFrame() && duration)
    RSRC2Slots(result.table, target.animation())[target.slot].Duration = *duration;
  result.image = file.image;
  StoreRSRC2Tables(result.image, result.header, result.table);
  result.image = SpliceRSRC2(result.image, place.offset, place.size, newData);
  return result;
}

std::uint32_t InsertRSRC2Frame(TRSRC2Table& table, int animation) {
  std::uint32_t& count = RSRC2FrameCount(table, animation);
  if (count >= kRSRC2FrameSlots)
    throw Error("RSRC2 animation " + std::to_string(animation + 1) + " (" +
                std::string(kRSRC2AnimationNames.at(std::size_t(animation))) + ") already has " +
                std::to_string(kRSRC2FrameSlots) + " frames");
  auto& slots = RSRC2Slots(table, animation);
  const auto& section = table.Sections[std::size_t(animation / 2)];
  std::uint32_t offset = soundEnd(section);
  if (count > 0) {
    offset = endOf(slots[count - 1]);
  } else if (animation % 2 == 1) {
    if (const auto below = RSRC2UsedFrames(table, animation - 1); below > 0)
      offset = endOf(RSRC2Slots(table, animation - 1)[below - 1]);
  }
  const std::uint32_t slot = count;
  slots[slot].Offset = std::max<std::uint32_t>(offset, kRSRC2DataOffset);
  slots[slot].Size = 0;
  count = slot + 1;
  return slot;
}

}  // namespace tolvane
