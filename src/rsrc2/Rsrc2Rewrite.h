#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"

// Rewriting an RSRC2 file when a picture or frame gets new pixel data, and adding a frame.
// Offsets move by d = new length - old size, modulo 2^32, in the order of the data.
namespace tolvane {

// The header and table after `target`'s data changed from its recorded size to `newLength`:
// - the target's size field takes the new length;
// - the internal picture moves ExternalOffset and FollowsInternal by d;
// - the frames behind the target move by d: after a still picture every used slot of all
//   four animations; after slot j of animation k, slots j+1 on of k and every used slot of
//   the animations numbered above k;
// - FollowsAll moves by d;
// - a sound whose data starts at or behind the target's old end moves by d, since the
//   splice moves its bytes too.
void MoveRSRC2Offsets(TRSRC2Header& header, TRSRC2Table& table, RSRC2Target target,
                      std::uint32_t newLength);

// The target's record, after checking that its bytes lie within the data area (from the
// end of the table to the end of the image); a rewrite anywhere else would break the header
// or read past the end. Throws ReadError naming the target.
RSRC2Place CheckRSRC2Target(const RSRC2File& file, RSRC2Target target);

// The file after `target` got `newData`. Data of the same length is overwritten in place and
// the header and table stay as they are. Otherwise the offsets move (MoveRSRC2Offsets), a
// frame takes `duration` when one is given, the tables are stored and the image is spliced.
// Throws before anything is built when the target's bytes are outside the data area or the
// new file would be too large for 32-bit offsets.
RSRC2File RewriteRSRC2(const RSRC2File& file, RSRC2Target target, std::span<const std::uint8_t> newData,
                       std::optional<std::uint32_t> duration);

// Adds an empty frame (Size 0, Duration as the slot held it) at the end of an animation and
// gives its slot. It starts where the animation's last frame ends; the first frame of an
// animation starts where the frames of the animation just below it in the same section
// end, or, when there are none, at the end of the section's sound; never inside the header
// or table. Throws Error when the animation already has 32 frames.
std::uint32_t InsertRSRC2Frame(TRSRC2Table& table, int animation);

}  // namespace tolvane
