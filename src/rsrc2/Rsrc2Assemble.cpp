/*
 * Lays out an RSRC2 file in memory: both pictures, then for each section its sound and its two
 * animations, with offsets and sizes noted along the way. Room at the front is set aside first and
 * filled last, by StoreRSRC2Tables, since the offsets are known only once the items are in place.
 */
#include "rsrc2/Rsrc2Assemble.h"

#include <limits>
#include <string>

#include "rsrc2/Rsrc2Items.h"

namespace tolvane {
namespace {

std::uint64_t checkedSize(const RSRC2Contents& c) {
  std::uint64_t size = kRSRC2DataOffset + c.internalPicture.size() + c.externalPicture.size();
  for (const auto& sound : c.sounds) size += sound.size();
  for (std::size_t k = 0; k < c.animations.size(); ++k) {
    // AssembleRSRC2 indexes an animation's slots by frame number, so this bound must hold before
    // its loop runs.
    if (c.animations[k].size() > kRSRC2FrameSlots)
      throw Error("RSRC2 animation " + std::to_string(k + 1) + " (" + std::string(kRSRC2AnimationNames[k]) +
                  ") has " + std::to_string(c.animations[k].size()) + " frames, at most " +
                  std::to_string(kRSRC2FrameSlots));
    for (const auto& frame : c.animations[k]) size += frame.data.size();
  }
  if (size > std::numeric_limits<std::uint32_t>::max())
    throw Error("An RSRC2 file of " + std::to_string(size) + " bytes cannot be addressed by 32-bit offsets");
  return size;
}

}  // namespace

std::vector<std::uint8_t> AssembleRSRC2(const RSRC2Contents& contents) {
  std::vector<std::uint8_t> image(kRSRC2DataOffset);
  // checkedSize throws before any item is appended, and its limit keeps the 32-bit casts in append
  // exact.
  image.reserve(static_cast<std::size_t>(checkedSize(contents)));
  TRSRC2Header header = contents.header;
  TRSRC2Table table;
  // Appends an item's bytes and gives its offset and size.
  const auto append = [&image](const std::vector<std::uint8_t>& bytes, std::uint32_t& offset, std::uint32_t& size) {
    // Taken before the insert, while the end of the image is still the place where the item will
    // start.
    offset = static_cast<std::uint32_t>(image.size());
    size = static_cast<std::uint32_t>(bytes.size());
    image.insert(image.end(), bytes.begin(), bytes.end());
  };
  append(contents.internalPicture, header.InternalOffset, header.InternalSize);
  append(contents.externalPicture, header.ExternalOffset, header.ExternalSize);
  for (int animation = 0; animation < kRSRC2Animations; ++animation) {
    // Two animations share a section: 2 and 3 both give section 1, and only the even one appends
    // sound 1, ahead of its own frames.
    auto& section = table.Sections[std::size_t(animation / 2)];
    if (animation % 2 == 0) append(contents.sounds[std::size_t(animation / 2)], section.SoundOffset, section.SoundSize);
    const auto& frames = contents.animations[std::size_t(animation)];
    auto& slots = RSRC2Slots(table, animation);
    RSRC2FrameCount(table, animation) = static_cast<std::uint32_t>(frames.size());
    for (std::size_t j = 0; j < frames.size(); ++j) {
      append(frames[j].data, slots[j].Offset, slots[j].Size);
      slots[j].Duration = frames[j].duration;
    }
  }
  StoreRSRC2Tables(image, header, table);
  return image;
}

}  // namespace tolvane
