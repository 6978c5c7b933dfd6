#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Picture.h"
#include "base/PictureLoader.h"
#include "rsrc2/Rsrc2Format.h"

// The items of an RSRC2 file as the window and the command line name them: the two still
// pictures, the frames of the four animations and the two sounds.
namespace tolvane {

// Animations are numbered 0 to 3 in the order of their data: startup on the internal
// display, startup on the external display, then the same for shutdown.
inline constexpr int kRSRC2Animations = 4;
inline constexpr std::array<std::string_view, kRSRC2Animations> kRSRC2AnimationNames = {
    "Startup", "Statup (External)", "Shutdown", "Shutdown (External)"};
inline constexpr std::array<std::string_view, 2> kRSRC2SoundNames = {"startup", "shutdown"};

// The count field of an animation, as stored.
std::uint32_t& RSRC2FrameCount(TRSRC2Table& table, int animation);
// The frames that belong to the animation: a count above 32 is taken as 32.
std::uint32_t RSRC2UsedFrames(const TRSRC2Table& table, int animation);
TRSRC2Frames& RSRC2Slots(TRSRC2Table& table, int animation);
const TRSRC2Frames& RSRC2Slots(const TRSRC2Table& table, int animation);

// What a replacement or a display aims at. Ranks follow the order of the data.
struct RSRC2Target {
  int rank = 0;             // 0 internal picture, 1 external picture, 2 + animation: a frame
  std::uint32_t slot = 0;   // frames only

  static RSRC2Target internalPicture() { return {0, 0}; }
  static RSRC2Target externalPicture() { return {1, 0}; }
  static RSRC2Target frame(int animation, std::uint32_t slot) { return {2 + animation, slot}; }
  bool isFrame() const { return rank >= 2; }
  int animation() const { return rank - 2; }
  // Pictures of the external display: the external picture and animations 1 and 3.
  bool isExternal() const { return rank == 1 || (isFrame() && animation() % 2 == 1); }
  // A picture's slot means nothing.
  friend bool operator==(const RSRC2Target& a, const RSRC2Target& b) {
    return a.rank == b.rank && (!a.isFrame() || a.slot == b.slot);
  }
};

// "the internal picture", "frame 3 of animation 2 (Statup (External))" (numbers from 1).
std::string RSRC2Describe(RSRC2Target target);

// The end of the name a picture or frame is exported under, after the RSRC2 file's name
// without its extension: "_LCD.BMP", "_SubLCD.BMP", "1_3.BMP" for frame 3 of animation 1
// (numbers from 1; boot.cnt gives boot1_3.BMP).
std::string RSRC2ExportSuffix(RSRC2Target target);
// The same for the startup (section 0) and shutdown (1) sound: "_MMFIn.mmf", "_MMFOut.mmf".
std::string_view RSRC2SoundSuffix(int section);

// Where a located piece of the data area is, as its record gives it.
struct RSRC2Place {
  std::uint32_t offset = 0;
  std::uint32_t size = 0;
};

// The record of a target; throws Error when a frame's slot is not one of the animation's
// frames.
RSRC2Place RSRC2PlaceOf(const TRSRC2Header& header, const TRSRC2Table& table, RSRC2Target target);
inline RSRC2Place RSRC2PlaceOf(const RSRC2File& file, RSRC2Target target) {
  return RSRC2PlaceOf(file.header, file.table, target);
}
RSRC2Place RSRC2SoundPlace(const TRSRC2Table& table, int section);

// A located piece of the data area: a still picture or a used frame (a target), or a sound.
struct RSRC2Item {
  std::optional<RSRC2Target> target;  // none for a sound
  int sound = 0;                      // a sound's section: 0 startup, 1 shutdown
  RSRC2Place place;
};

// Every item in the order of the table: the internal and the external picture, the used
// frames of animations 0 to 3 slot by slot, the startup and the shutdown sound.
std::vector<RSRC2Item> RSRC2ItemsOf(const TRSRC2Header& header, const TRSRC2Table& table);
// "internal picture", "frame 2 of animation 1 (Startup)", "startup sound".
std::string RSRC2Describe(const RSRC2Item& item);
// The record field that holds the item's offset.
std::uint32_t& RSRC2OffsetField(TRSRC2Header& header, TRSRC2Table& table, const RSRC2Item& item);
// The bytes of the startup (section 0) or shutdown (1) sound; throws ReadError naming it
// when they run past the end of the image.
std::span<const std::uint8_t> ReadRSRC2Sound(const RSRC2File& file, int section);
// The width and height that the header gives the target's display.
PictureSize RSRC2PictureSize(const TRSRC2Header& header, RSRC2Target target);

// The target's pixel data decoded as BitFormat 16 at its display's size: a 16-bit picture.
// Throws ReadError when the data runs past the end of the image and Error when the header
// announces a size no picture may have (a zero side, or more than the picture limit) or one
// out of all proportion to the data (checkStreamProportion), before anything is allocated.
Picture DecodeRSRC2Item(const RSRC2File& file, RSRC2Target target);

// Whether the target's data decodes to exactly `rgb565` (a 16-bit picture); an item that cannot
// be decoded does not.
bool RSRC2ItemShows(const RSRC2File& file, RSRC2Target target, const Picture& rgb565);

// The pixel data for a target: BitFormat 16, still pictures at 2 bytes a pixel, frames
// run-length packed.
std::vector<std::uint8_t> EncodeRSRC2Item(Picture picture, RSRC2Target target);

}  // namespace tolvane
