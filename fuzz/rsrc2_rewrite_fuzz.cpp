// RSRC2 rewrites with random targets, lengths and insertions, on files taken from the input
// as they are, or laid out from it (items in any order, with gaps, some on each other, on the
// tables or near 2^32). A rewrite is refused with an Error, or gives a file that loads again
// with the same header and table, the same prefix, the new data in place, every byte around
// it where the splice put it, and every item it did not aim at holding its old bytes (so,
// with the same sizes in the header, decoding as before). The same rewrite, and a second one
// on top of it, built at once by RSRC2Edit give the files of the rewrites one after the other.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "Rsrc2FuzzImage.h"
#include "base/Errors.h"
#include "rsrc2/Rsrc2Edit.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"
#include "rsrc2/Rsrc2Rewrite.h"

namespace {

using namespace tolvane;

void check(bool condition) {
  if (!condition) std::abort();
}

bool sameBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

std::uint32_t& sizeField(TRSRC2Header& header, TRSRC2Table& table, const RSRC2Item& item) {
  if (!item.target) return table.Sections[std::size_t(item.sound)].SoundSize;
  if (item.target->rank == 0) return header.InternalSize;
  if (item.target->rank == 1) return header.ExternalSize;
  return RSRC2Slots(table, item.target->animation())[item.target->slot].Size;
}

// Where a laid-out item goes when it does not go behind the one before: on the tables, near
// 2^32, into the item before, or anywhere.
std::uint32_t strayOffset(FuzzedDataProvider& in, std::uint32_t previous) {
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return static_cast<std::uint32_t>(kRSRC2HeaderOffset) + in.ConsumeIntegralInRange<std::uint32_t>(0, 0x700);
    case 1: return 0xFFFFFFFFu - in.ConsumeIntegralInRange<std::uint32_t>(0, 64);
    case 2: return previous + in.ConsumeIntegralInRange<std::uint32_t>(0, 8);
    default: return in.ConsumeIntegral<std::uint32_t>();
  }
}

// A file whose items are laid out from the input in a shuffled order, with gaps.
std::vector<std::uint8_t> layOutFile(FuzzedDataProvider& in) {
  auto image = rsrc2FuzzImage({});
  TRSRC2Header header;
  header.Opaque4 = in.ConsumeIntegral<std::uint32_t>();
  header.FollowsInternal = in.ConsumeIntegral<std::uint32_t>();
  header.FollowsAll = in.ConsumeIntegral<std::uint32_t>();
  header.InternalWidth = header.InternalHeight = header.ExternalWidth = header.ExternalHeight = 2;
  TRSRC2Table table;
  for (int animation = 0; animation < kRSRC2Animations; ++animation) {
    RSRC2FrameCount(table, animation) = in.ConsumeIntegralInRange<std::uint32_t>(0, 3);
    for (auto& slot : RSRC2Slots(table, animation)) slot.Duration = in.ConsumeIntegral<std::uint32_t>();
  }
  auto items = RSRC2ItemsOf(header, table);
  for (std::size_t i = items.size(); i > 1; --i)
    std::swap(items[i - 1], items[in.ConsumeIntegralInRange<std::size_t>(0, i - 1)]);
  std::uint32_t previous = static_cast<std::uint32_t>(image.size());
  for (const auto& item : items) {
    const auto gap = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 6));
    image.insert(image.end(), gap.begin(), gap.end());
    const auto bytes = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 24));
    auto offset = static_cast<std::uint32_t>(image.size());
    if (in.ConsumeIntegralInRange<int>(0, 15) == 0) offset = strayOffset(in, previous);
    RSRC2OffsetField(header, table, item) = previous = offset;
    sizeField(header, table, item) = static_cast<std::uint32_t>(bytes.size());
    image.insert(image.end(), bytes.begin(), bytes.end());
  }
  const auto tail = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 6));
  image.insert(image.end(), tail.begin(), tail.end());
  StoreRSRC2Tables(image, header, table);
  return image;
}

// Slots at and beyond an animation's count, and the header words no rule touches.
void checkKept(const RSRC2File& before, const RSRC2File& after) {
  const auto& was = before.header;
  const auto& now = after.header;
  check(now.Magic == was.Magic && now.Opaque4 == was.Opaque4 && now.Opaque32 == was.Opaque32 &&
        now.Opaque36 == was.Opaque36 && now.Opaque56 == was.Opaque56 && now.Opaque60 == was.Opaque60);
  check(now.InternalWidth == was.InternalWidth && now.InternalHeight == was.InternalHeight &&
        now.ExternalWidth == was.ExternalWidth && now.ExternalHeight == was.ExternalHeight &&
        now.HasInternal == was.HasInternal && now.HasExternal == was.HasExternal);
  for (int animation = 0; animation < kRSRC2Animations; ++animation) {
    const auto& wasSlots = RSRC2Slots(before.table, animation);
    const auto& nowSlots = RSRC2Slots(after.table, animation);
    for (auto slot = RSRC2UsedFrames(before.table, animation); slot < kRSRC2FrameSlots; ++slot)
      check(wasSlots[slot] == nowSlots[slot]);
  }
}

// The item's bytes, or none when they run past the end of the file.
std::optional<std::span<const std::uint8_t>> bytesOf(const RSRC2File& file, const RSRC2Item& item) {
  try {
    return ReadRSRC2Item(file.image, item.place.offset, item.place.size, "item");
  } catch (const ReadError&) {
    return std::nullopt;
  }
}

// Every item but the target holds the bytes it held, or runs past the end as it did.
void checkOthersKept(const RSRC2File& before, const RSRC2File& after, RSRC2Target target) {
  const auto was = RSRC2ItemsOf(before.header, before.table);
  const auto now = RSRC2ItemsOf(after.header, after.table);
  check(was.size() == now.size());
  for (std::size_t i = 0; i < was.size(); ++i) {
    if (was[i].target == target) continue;
    check(now[i].target == was[i].target && now[i].sound == was[i].sound && now[i].place.size == was[i].place.size);
    const auto old = bytesOf(before, was[i]);
    const auto kept = bytesOf(after, now[i]);
    check(old.has_value() == kept.has_value());
    if (old) check(sameBytes(*old, *kept));
  }
}

}  // namespace

// The rewrite built through RSRC2Edit gives the same file; a second replacement on top of it
// (of `second`, with `length` bytes), built at once with the first, gives the file of the two
// rewrites one after the other, or both refuse it.
void checkEdit(const RSRC2File& file, RSRC2Target target, const std::vector<std::uint8_t>& newData,
               std::uint32_t duration, const RSRC2File& rewritten, RSRC2Target second, std::size_t length) {
  RSRC2Edit edit(file);
  edit.replace(target, newData);
  if (target.isFrame() && newData.size() != RSRC2PlaceOf(file, target).size) edit.setDuration(target, duration);
  const auto once = edit.build();
  check(once.image == rewritten.image && once.header == rewritten.header && once.table == rewritten.table);
  const std::vector<std::uint8_t> more(length, 0xA5);
  std::optional<RSRC2File> twice, built;
  try {
    twice = RewriteRSRC2(rewritten, second, more, std::nullopt);
  } catch (const Error&) {
  }
  try {
    edit.replace(second, more);
    built = edit.build();
  } catch (const Error&) {
  }
  check(twice.has_value() == built.has_value());
  if (twice) check(built->image == twice->image && built->header == twice->header && built->table == twice->table);
}

// Input: rank, slot, flags (1 insert, 2 lay the file out), two bytes of new length, four of
// duration, then the file from its header on or what lays it out.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  const int rank = data[0] % 6;
  const std::uint32_t slotChoice = data[1] % 34;
  const bool insert = data[2] & 1;
  const bool laidOut = data[2] & 2;
  const std::size_t newLength = std::size_t(data[3]) | std::size_t(data[4]) << 8;
  std::uint32_t duration;
  std::memcpy(&duration, data + 5, 4);

  FuzzedDataProvider layout(data + 9, size - 9);
  auto file = ParseRSRC2(laidOut ? layOutFile(layout) : rsrc2FuzzImage({data + 9, size - 9}));
  RSRC2Target target{rank, slotChoice};
  if (insert && target.isFrame()) {
    try {
      target.slot = InsertRSRC2Frame(file.table, target.animation());
    } catch (const Error&) {
      return 0;
    }
    check(RSRC2PlaceOf(file, target).size == 0);
    check(RSRC2PlaceOf(file, target).offset >= kRSRC2DataOffset);
  }
  std::vector<std::uint8_t> newData(newLength);
  for (std::size_t i = 0; i < newLength; ++i) newData[i] = static_cast<std::uint8_t>(i * 7 + data[0]);

  std::optional<RSRC2File> result;
  RSRC2Place place;
  try {
    place = RSRC2PlaceOf(file, target);
    result = RewriteRSRC2(file, target, newData, duration);
  } catch (const Error&) {
    return 0;
  }
  const auto& before = file.image;
  const auto& after = result->image;
  const auto reloaded = ParseRSRC2(after);
  check(reloaded.header == result->header && reloaded.table == result->table);
  checkKept(file, *result);
  checkOthersKept(file, *result, target);

  const std::span<const std::uint8_t> was(before), now(after);
  const std::size_t oldEnd = std::size_t{place.offset} + place.size;
  check(now.size() == was.size() - place.size + newLength);
  check(sameBytes(now.first(kRSRC2HeaderOffset), was.first(kRSRC2HeaderOffset)));
  check(sameBytes(now.subspan(kRSRC2DataOffset, place.offset - kRSRC2DataOffset),
                  was.subspan(kRSRC2DataOffset, place.offset - kRSRC2DataOffset)));
  check(sameBytes(now.subspan(place.offset, newLength), newData));
  check(sameBytes(now.subspan(place.offset + newLength), was.subspan(oldEnd)));
  const auto placeAfter = RSRC2PlaceOf(*result, target);
  check(placeAfter.offset == place.offset && placeAfter.size == newLength);
  // Data of the same length leaves the copies alone: after an insertion they carry its frame.
  if (newLength == place.size) check(result->header == file.header && result->table == file.table);
  checkEdit(file, target, newData, duration, *result, RSRC2Target{(rank + 1 + data[4]) % 6, data[1] % 3u},
            data[3] % 40);
  return 0;
}
