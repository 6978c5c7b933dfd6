/*
 * Finds the header and table fields behind an animation, picture, frame or sound, and decodes and
 * encodes the pixels they locate. An animation number splits in two: half of it, rounded down,
 * picks the section, and an odd number means the external display. Reading goes from target to
 * place (offset and size), from there to bytes of the image, and then to a picture sized by the
 * header. Loops and lookups of frames to read go by RSRC2UsedFrames, not by the stored count,
 * which may exceed the slots.
 */
#include "rsrc2/Rsrc2Items.h"

#include <algorithm>

#include "codec/ImageUtils.h"

namespace tolvane {
namespace {

// Animations 0 and 1 share section 0, and 2 and 3 share section 1.
TRSRC2Section& sectionOf(TRSRC2Table& table, int animation) { return table.Sections.at(std::size_t(animation / 2)); }
const TRSRC2Section& sectionOf(const TRSRC2Table& table, int animation) {
  return table.Sections.at(std::size_t(animation / 2));
}

bool externalAnimation(int animation) { return animation % 2 == 1; }

// Items are always BitFormat 16, which the codecs know: they never ask for a message box.
const CodecMessageSink kNoMessage = failOnCodecMessage;

}  // namespace

// Returns a reference so that callers can change the stored count. It isn't capped, so it is no
// bound for a loop over the slots.
std::uint32_t& RSRC2FrameCount(TRSRC2Table& table, int animation) {
  auto& section = sectionOf(table, animation);
  return externalAnimation(animation) ? section.ExternalCount : section.InternalCount;
}

std::uint32_t RSRC2UsedFrames(const TRSRC2Table& table, int animation) {
  const auto& section = sectionOf(table, animation);
  const auto count = externalAnimation(animation) ? section.ExternalCount : section.InternalCount;
  return std::min<std::uint32_t>(count, kRSRC2FrameSlots);
}

TRSRC2Frames& RSRC2Slots(TRSRC2Table& table, int animation) {
  auto& section = sectionOf(table, animation);
  return externalAnimation(animation) ? section.ExternalFrames : section.InternalFrames;
}

const TRSRC2Frames& RSRC2Slots(const TRSRC2Table& table, int animation) {
  const auto& section = sectionOf(table, animation);
  return externalAnimation(animation) ? section.ExternalFrames : section.InternalFrames;
}

// The slot is widened before 1 is added, so the highest 32-bit slot is not reported as frame 0.
std::string RSRC2Describe(RSRC2Target target) {
  if (target.rank == 0) return "internal picture";
  if (target.rank == 1) return "external picture";
  return "frame " + std::to_string(std::uint64_t{target.slot} + 1) + " of animation " +
         std::to_string(target.animation() + 1) + " (" +
         std::string(kRSRC2AnimationNames.at(std::size_t(target.animation()))) + ")";
}

std::string RSRC2ExportSuffix(RSRC2Target target) {
  if (target.rank == 0) return "_LCD.BMP";
  if (target.rank == 1) return "_SubLCD.BMP";
  return std::to_string(target.animation() + 1) + "_" + std::to_string(std::uint32_t(target.slot + 1)) + ".BMP";
}

// The index isn't checked, so section must be 0 or 1. The returned view points at static text and
// stays valid.
std::string_view RSRC2SoundSuffix(int section) {
  static constexpr std::string_view kSuffixes[] = {"_MMFIn.mmf", "_MMFOut.mmf"};
  return kSuffixes[std::size_t(section)];
}

// Still pictures are returned as recorded, without a look at HasInternal or HasExternal. A frame's
// slot is checked against the used count, so with 3 used frames slot 2 is the last accepted and
// slot 3 throws. Whether the place lies inside the image is not tested here.
RSRC2Place RSRC2PlaceOf(const TRSRC2Header& header, const TRSRC2Table& table, RSRC2Target target) {
  if (target.rank == 0) return {header.InternalOffset, header.InternalSize};
  if (target.rank == 1) return {header.ExternalOffset, header.ExternalSize};
  const auto used = RSRC2UsedFrames(table, target.animation());
  if (target.slot >= used)
    throw Error("RSRC2 " + RSRC2Describe(target) + ": the animation has " + std::to_string(used) +
                " frames");
  const auto& frame = RSRC2Slots(table, target.animation())[target.slot];
  return {frame.Offset, frame.Size};
}

RSRC2Place RSRC2SoundPlace(const TRSRC2Table& table, int section) {
  const auto& s = table.Sections.at(std::size_t(section));
  return {s.SoundOffset, s.SoundSize};
}

std::vector<RSRC2Item> RSRC2ItemsOf(const TRSRC2Header& header, const TRSRC2Table& table) {
  std::vector<RSRC2Item> items;
  // Room for the most there can be: 2 pictures, 4 x 32 frames and 2 sounds, 132 items. With 3 and
  // 2 used frames in two animations and none in the others, the list holds 9.
  items.reserve(2 + kRSRC2Animations * kRSRC2FrameSlots + 2);
  for (const auto target : {RSRC2Target::internalPicture(), RSRC2Target::externalPicture()})
    items.push_back({target, 0, RSRC2PlaceOf(header, table, target)});
  for (int animation = 0; animation < kRSRC2Animations; ++animation) {
    const auto& slots = RSRC2Slots(table, animation);
    for (std::uint32_t slot = 0; slot < RSRC2UsedFrames(table, animation); ++slot)
      items.push_back({RSRC2Target::frame(animation, slot), 0, {slots[slot].Offset, slots[slot].Size}});
  }
  // A sound has no target; its section number tells the two apart. In the items above that number
  // is 0 and means nothing.
  for (int section = 0; section < 2; ++section)
    items.push_back({std::nullopt, section, RSRC2SoundPlace(table, section)});
  return items;
}

std::string RSRC2Describe(const RSRC2Item& item) {
  if (item.target) return RSRC2Describe(*item.target);
  return std::string(kRSRC2SoundNames.at(std::size_t(item.sound))) + " sound";
}

// The reference points into the header or table passed in, so writing through it changes that copy
// and it must not outlive it. The slot is checked against the array, not against the used count.
std::uint32_t& RSRC2OffsetField(TRSRC2Header& header, TRSRC2Table& table, const RSRC2Item& item) {
  if (!item.target) return table.Sections.at(std::size_t(item.sound)).SoundOffset;
  const auto target = *item.target;
  if (target.rank == 0) return header.InternalOffset;
  if (target.rank == 1) return header.ExternalOffset;
  return RSRC2Slots(table, target.animation()).at(target.slot).Offset;
}

// The result is a view of the file's image, not a copy, so it must not be used after the file is
// gone or replaced. The RSRC2Item built here only serves to name the sound in an error.
std::span<const std::uint8_t> ReadRSRC2Sound(const RSRC2File& file, int section) {
  const auto place = RSRC2SoundPlace(file.table, section);
  return ReadRSRC2Item(file.image, place.offset, place.size,
                       RSRC2Describe(RSRC2Item{std::nullopt, section, place}));
}

// Frames record no size of their own: animations 0 and 2 take the internal size, 1 and 3 the
// external one.
PictureSize RSRC2PictureSize(const TRSRC2Header& header, RSRC2Target target) {
  if (target.isExternal()) return {header.ExternalWidth, header.ExternalHeight};
  return {header.InternalWidth, header.InternalHeight};
}

// The place is looked up first, so an unused slot throws before any byte is read. The decode call
// is the same for still pictures and packed frames.
Picture DecodeRSRC2Item(const RSRC2File& file, RSRC2Target target) {
  const auto place = RSRC2PlaceOf(file, target);
  const auto bytes = ReadRSRC2Item(file.image, place.offset, place.size, RSRC2Describe(target));
  const auto size = RSRC2PictureSize(file.header, target);
  return inItem("RSRC2 " + RSRC2Describe(target),
                [&] { return std::move(*DecodeBitmap(bytes, kBitFormat16, size.width, size.height, kNoMessage)); });
}

// The picture passed in must already be 5-6-5, as the decoded one is. Answering false for a
// damaged item lets a GIF import replace that frame instead of stopping at it; exceptions other
// than Error still pass through.
bool RSRC2ItemShows(const RSRC2File& file, RSRC2Target target, const Picture& rgb565) {
  try {
    return DecodeRSRC2Item(file, target) == rgb565;
  } catch (const Error&) {
    return false;
  }
}

std::vector<std::uint8_t> EncodeRSRC2Item(Picture picture, RSRC2Target target) {
  // Only frames ask for packing, so data encoded for a still picture and for a frame is not
  // interchangeable even at equal size.
  return std::move(*EncodeBitmap(picture, kBitFormat16, target.isFrame(), kNoMessage)).release();
}

}  // namespace tolvane
