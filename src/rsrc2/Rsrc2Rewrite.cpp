#include "rsrc2/Rsrc2Rewrite.h"

#include <algorithm>
#include <limits>
#include <string>

namespace tolvane {
namespace {

constexpr std::uint64_t kMaxImageSize = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint64_t kLastOffset = std::numeric_limits<std::uint32_t>::max();
// Every rewrite may store the header and table anew, so no item may lie on them.
constexpr RSRC2Place kTables{kRSRC2HeaderOffset, kRSRC2DataOffset - kRSRC2HeaderOffset};

std::uint32_t& sizeField(TRSRC2Header& header, TRSRC2Table& table, RSRC2Target target) {
  if (target.rank == 0) return header.InternalSize;
  if (target.rank == 1) return header.ExternalSize;
  return RSRC2Slots(table, target.animation())[target.slot].Size;
}

std::uint64_t endOf(RSRC2Place place) { return std::uint64_t{place.offset} + place.size; }

std::uint32_t endOf(const TRSRC2Frame& frame) { return frame.Offset + frame.Size; }

std::uint32_t soundEnd(const TRSRC2Section& section) { return section.SoundOffset + section.SoundSize; }

// Whether two items share a byte; an empty one shares none.
bool overlap(RSRC2Place a, RSRC2Place b) {
  return a.size > 0 && b.size > 0 && a.offset < endOf(b) && b.offset < endOf(a);
}

// The same for the target, whose new data, even in place of none, may not cut an item in two.
bool overlapsTarget(RSRC2Place target, RSRC2Place item) {
  if (target.size > 0) return overlap(target, item);
  return item.offset < target.offset && target.offset < endOf(item);
}

std::string placed(const std::string& name, RSRC2Place place) {
  return name + " at offset " + std::to_string(place.offset) + " (" + std::to_string(place.size) + " bytes)";
}

[[noreturn]] void refuseOverlap(const std::string& a, RSRC2Place aPlace, const std::string& b, RSRC2Place bPlace) {
  throw Error("RSRC2 " + placed(a, aPlace) + " overlaps " + placed(b, bPlace) + "; nothing was changed");
}

void checkEnd(const RSRC2Item& item, std::int64_t move) {
  const auto end = static_cast<std::int64_t>(endOf(item.place)) + move;
  if (end <= static_cast<std::int64_t>(kLastOffset)) return;
  const std::string ends = move == 0 ? " ends at " : " would end, moved by " + std::to_string(move) + " bytes, at ";
  throw Error("RSRC2 " + placed(RSRC2Describe(item), item.place) + ends + std::to_string(end) +
              ", beyond what a 32-bit offset can hold; nothing was changed");
}

// No item runs past 32-bit offsets, overlaps the target, another item or the tables.
void checkLayout(const std::vector<RSRC2Item>& items, std::size_t t) {
  for (const auto& item : items) checkEnd(item, 0);
  const auto& target = items[t];
  for (std::size_t i = 0; i < items.size(); ++i)
    if (i != t && overlapsTarget(target.place, items[i].place))
      refuseOverlap(RSRC2Describe(target), target.place, RSRC2Describe(items[i]), items[i].place);
  for (std::size_t i = 0; i < items.size(); ++i)
    for (std::size_t j = i + 1; j < items.size(); ++j)
      if (i != t && j != t && overlap(items[i].place, items[j].place))
        refuseOverlap(RSRC2Describe(items[i]), items[i].place, RSRC2Describe(items[j]), items[j].place);
  for (std::size_t i = 0; i < items.size(); ++i)
    if (i == t ? overlapsTarget(items[i].place, kTables) : overlap(items[i].place, kTables))
      refuseOverlap(RSRC2Describe(items[i]), items[i].place, "header and table", kTables);
}

// Whether item i lies behind target t. Ties between an empty item and an empty target go by
// the order of the table, as the order of the data has it in files laid out as usual; an item
// with bytes where an empty target sits lies behind it, as the new data goes in in front.
bool behind(const std::vector<RSRC2Item>& items, std::size_t i, std::size_t t) {
  const RSRC2Place item = items[i].place, target = items[t].place;
  if (item.offset == target.offset && target.size == 0 && item.size == 0) return i > t;
  return item.offset >= endOf(target);
}

}  // namespace

RSRC2Moves PlanRSRC2Rewrite(const TRSRC2Header& header, const TRSRC2Table& table, RSRC2Target target,
                            std::uint32_t newLength) {
  const RSRC2Place old = RSRC2PlaceOf(header, table, target);
  const auto items = RSRC2ItemsOf(header, table);
  // One of the items: RSRC2PlaceOf has checked a frame's slot.
  const auto t = static_cast<std::size_t>(
      std::find_if(items.begin(), items.end(), [&](const RSRC2Item& item) { return item.target == target; }) -
      items.begin());
  checkLayout(items, t);
  RSRC2Moves moves{old, newLength, {}};
  const std::int64_t d = std::int64_t{newLength} - old.size;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i == t || !behind(items, i, t)) continue;
    checkEnd(items[i], d);
    moves.moving.push_back(items[i]);
  }
  return moves;
}

void MoveRSRC2Offsets(TRSRC2Header& header, TRSRC2Table& table, RSRC2Target target, const RSRC2Moves& moves) {
  const std::uint32_t d = moves.newLength - moves.target.size;
  sizeField(header, table, target) = moves.newLength;
  if (target.rank == 0) header.FollowsInternal += d;
  for (const auto& item : moves.moving) RSRC2OffsetField(header, table, item) += d;
  header.FollowsAll += d;
}

RSRC2Place CheckRSRC2Target(const TRSRC2Header& header, const TRSRC2Table& table, std::uint64_t imageSize,
                            RSRC2Target target) {
  const auto place = RSRC2PlaceOf(header, table, target);
  CheckRSRC2ItemBounds(imageSize, place.offset, place.size, RSRC2Describe(target));
  if (place.offset < kRSRC2DataOffset)
    throw ReadError("RSRC2 " + RSRC2Describe(target) + ": its data at offset " + std::to_string(place.offset) +
                    " lies in front of the data area, which starts at offset " +
                    std::to_string(kRSRC2DataOffset));
  return place;
}

RSRC2Place MoveForRSRC2Rewrite(TRSRC2Header& header, TRSRC2Table& table, std::uint64_t imageSize,
                               RSRC2Target target, std::uint64_t newLength) {
  const auto place = CheckRSRC2Target(header, table, imageSize, target);
  const std::uint64_t newSize = imageSize - place.size + newLength;
  if (newSize > kMaxImageSize)
    throw Error("RSRC2 " + RSRC2Describe(target) + ": with " + std::to_string(newLength) +
                " bytes of new data the file would have " + std::to_string(newSize) +
                " bytes, more than 32-bit offsets can address");
  const auto moves = PlanRSRC2Rewrite(header, table, target, static_cast<std::uint32_t>(newLength));
  MoveRSRC2Offsets(header, table, target, moves);
  return place;
}

RSRC2File RewriteRSRC2(const RSRC2File& file, RSRC2Target target, std::span<const std::uint8_t> newData,
                       std::optional<std::uint32_t> duration) {
  RSRC2File result{file.image, file.header, file.table};
  const auto place = MoveForRSRC2Rewrite(result.header, result.table, file.image.size(), target, newData.size());
  if (newData.size() == place.size) {
    // The copies hold what the image holds, or besides it a frame that Insert has just added.
    StoreRSRC2Tables(result.image, result.header, result.table);
    std::copy(newData.begin(), newData.end(), result.image.begin() + place.offset);
    return result;
  }
  if (target.isFrame() && duration)
    RSRC2Slots(result.table, target.animation())[target.slot].Duration = *duration;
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
