#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"

// Rewriting an RSRC2 file when a picture or frame gets new pixel data, and adding a frame.
// Offsets move by d = new length - old size, modulo 2^32, by where the items' data lies.
namespace tolvane {

// What giving `target` data of a new length does to the other items.
struct RSRC2Moves {
  RSRC2Place target;               // the target's record before the rewrite
  std::uint32_t newLength = 0;
  std::vector<RSRC2Item> moving;   // the items that move by d, in the order of the table
};

// Checks that the items lie where the rewrite can keep every one of them, and gives the items
// that move. An item whose data starts at or behind the target's old end moves by d; an item
// in front of it stays. Where an empty target sits, an empty item keeps its place in the
// order of the table (pictures, the frames of animations 0 to 3 slot by slot, sounds): it
// stays when it comes before the target there and moves otherwise; an item with bytes there
// moves, as the new data goes in in front of them. Throws Error, before anything changes,
// naming both items when an item overlaps the target, two items overlap each other or an
// item overlaps the header and table (an empty item overlaps nothing, but an empty target
// strictly inside another item's bytes overlaps it), and naming the item when its end does
// not fit a 32-bit offset, now or after its move.
RSRC2Moves PlanRSRC2Rewrite(const TRSRC2Header& header, const TRSRC2Table& table, RSRC2Target target,
                            std::uint32_t newLength);

// Applies a plan to the header and table: the target's size field takes the new length, the
// moving items' offsets move by d, FollowsAll moves by d, and FollowsInternal too when the
// target is the internal picture.
void MoveRSRC2Offsets(TRSRC2Header& header, TRSRC2Table& table, RSRC2Target target, const RSRC2Moves& moves);

// The target's record, after checking that its bytes lie within the data area (from the
// end of the table to the end of an image of `imageSize` bytes); a rewrite anywhere else would
// break the header or read past the end. Throws ReadError naming the target.
RSRC2Place CheckRSRC2Target(const TRSRC2Header& header, const TRSRC2Table& table, std::uint64_t imageSize,
                            RSRC2Target target);
inline RSRC2Place CheckRSRC2Target(const RSRC2File& file, RSRC2Target target) {
  return CheckRSRC2Target(file.header, file.table, file.image.size(), target);
}

// What giving `target` data of `newLength` bytes does to the header and table copies of an
// image of `imageSize` bytes: checks the target (CheckRSRC2Target), that the file stays within
// 32-bit offsets and the layout (PlanRSRC2Rewrite), then moves the offsets (MoveRSRC2Offsets).
// Gives the target's old place, where the image is to be spliced. Changes nothing when it
// throws.
RSRC2Place MoveForRSRC2Rewrite(TRSRC2Header& header, TRSRC2Table& table, std::uint64_t imageSize,
                               RSRC2Target target, std::uint64_t newLength);

// The file after `target` got `newData`, the header and table copies stored in it. Data of the
// same length is overwritten in place and the copies stay as they are. Otherwise the items
// move (PlanRSRC2Rewrite, MoveRSRC2Offsets), a frame takes `duration` when one is given and
// the image is spliced. Throws before anything is built when the target's bytes are outside
// the data area, the layout refuses the rewrite or the new file would be too large for
// 32-bit offsets.
RSRC2File RewriteRSRC2(const RSRC2File& file, RSRC2Target target, std::span<const std::uint8_t> newData,
                       std::optional<std::uint32_t> duration);

// Adds an empty frame (Size 0, Duration as the slot held it) at the end of an animation and
// gives its slot. It starts where the animation's last frame ends; the first frame of an
// animation starts where the frames of the animation just below it in the same section
// end, or, when there are none, at the end of the section's sound; never inside the header
// or table. Throws Error when the animation already has 32 frames.
std::uint32_t InsertRSRC2Frame(TRSRC2Table& table, int animation);

}  // namespace tolvane
