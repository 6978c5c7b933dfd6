// RSRC2 rewrites with random targets, lengths and insertions. A rewrite is refused with an
// Error, or gives a file that loads again with the same header and table, the same prefix,
// the new data in place and every byte around it where the splice put it.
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

// Slots at and beyond an animation's count, and the header words no rule touches.
void checkKept(const RSRC2File& before, const RSRC2File& after) {
  check(after.header.Magic == before.header.Magic && after.header.Opaque4 == before.header.Opaque4 &&
        after.header.Opaque32 == before.header.Opaque32 && after.header.Opaque36 == before.header.Opaque36 &&
        after.header.Opaque56 == before.header.Opaque56 && after.header.Opaque60 == before.header.Opaque60);
  for (int animation = 0; animation < kRSRC2Animations; ++animation) {
    const auto& was = RSRC2Slots(before.table, animation);
    const auto& now = RSRC2Slots(after.table, animation);
    for (auto slot = RSRC2UsedFrames(before.table, animation); slot < kRSRC2FrameSlots; ++slot)
      check(was[slot] == now[slot]);
  }
}

}  // namespace

// Input: rank, slot, insert flag, two bytes of new length, four of duration, then the file
// from its header on.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 9) return 0;
  const int rank = data[0] % 6;
  const std::uint32_t slotChoice = data[1] % 34;
  const bool insert = data[2] & 1;
  std::size_t newLength = std::size_t(data[3]) | std::size_t(data[4]) << 8;
  std::uint32_t duration;
  std::memcpy(&duration, data + 5, 4);

  auto file = ParseRSRC2(rsrc2FuzzImage({data + 9, size - 9}));
  RSRC2Target target{rank, slotChoice};
  if (insert && target.isFrame()) {
    try {
      target.slot = InsertRSRC2Frame(file.table, target.animation());
    } catch (const Error&) {
      return 0;
    }
    check(RSRC2PlaceOf(file, target).size == 0);
    check(RSRC2PlaceOf(file, target).offset >= kRSRC2DataOffset);
    // A picture is at least one pixel word: an inserted frame always changes length, which
    // stores the raised count.
    newLength = std::max<std::size_t>(newLength, 2);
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
  if (newLength == place.size) check(result->header == file.header && result->table == file.table);
  return 0;
}
