// tolvane-cli picture decode|encode: raw device pixel streams to and from pictures.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <regex>
#include <string>

#include "cli/CommandGroup.h"
#include "cli/Commands.h"
#include "cli/Report.h"
#include "codec/ImageUtils.h"
#include "base/Bmp.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "base/PictureLoader.h"

namespace {

using namespace tolvane;

// Shared by decode and encode: `input` is the stream for one and the picture for the other, and
// `output` the reverse. `size` stays text until parseSize reads it.
struct PictureOptions {
  int bits = 16;
  std::string size;
  bool pack = false;
  bool anyLength = false;
  std::string input;
  std::string output;
};

// The codecs' unknown-format boxes become errors here; --bits only lets 16 and 18 through.
const CodecMessageSink kFailOnMessage = failOnCodecMessage;

std::pair<std::uint32_t, std::uint32_t> parseSize(const std::string& text) {
  // At most five digits a side keeps the number within what stoul can take, so it cannot throw.
  // The range test is still needed: "0x10" and "99999x10" both fit the pattern and are refused by
  // it. The regex is static so that it is built once.
  static const std::regex form(R"((\d{1,5})x(\d{1,5}))");
  std::smatch match;
  if (std::regex_match(text, match, form)) {
    const auto width = std::stoul(match[1]), height = std::stoul(match[2]);
    if (width >= 1 && width <= kMaxPictureSide && height >= 1 && height <= kMaxPictureSide)
      return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  }
  throw CLI::ValidationError("--size", "give WIDTHxHEIGHT with each side 1 to 65535, not \"" + text + "\"");
}

// The pixels the decoder takes from a stream, and whether bytes are left over that make none
// (an odd byte, a run header without its pixel word, part of an 18-bit word).
struct StreamPixels {
  std::uint64_t pixels = 0;
  bool looseBytes = false;
};

StreamPixels pixelsOf(std::span<const std::uint8_t> stream, int bits) {
  // At 18 bits each pixel takes four bytes and there are no runs: 10 bytes make 2 pixels and leave
  // 2 loose.
  if (bits == kBitFormat18) return {stream.size() / 4, stream.size() % 4 != 0};
  StreamPixels found{0, stream.size() % 2 != 0};
  // A plain word is one pixel in two bytes; a run is a header and one pixel word, four bytes for
  // runCount pixels. A plain word followed by a run of 5 is 6 bytes and counts as 6 pixels. An odd
  // last byte is not read here, having been noted above.
  for (std::size_t at = 0; at + 2 <= stream.size(); at += 2) {
    // The low byte comes first in the stream.
    const auto word = static_cast<std::uint16_t>(stream[at] | stream[at + 1] << 8);
    if (!isRunHeader(word)) {
      // Not enough bytes remain for the run's pixel word, so the header adds no pixels and is
      // counted as loose.
      ++found.pixels;
    } else if (at + 4 > stream.size()) {
      found.looseBytes = true;
    } else {
      found.pixels += runCount(word);
      // Steps over the run's pixel word, which would otherwise be counted again as a pixel or
      // taken for a header.
      at += 2;
    }
  }
  return found;
}

// A stream that holds more or fewer pixels than the picture has is the wrong size or the
// wrong BitFormat, unless the user says otherwise.
void checkDescribes(const PictureOptions& o, std::span<const std::uint8_t> stream, std::uint32_t width,
                    std::uint32_t height) {
  const auto found = pixelsOf(stream, o.bits);
  const std::uint64_t wanted = std::uint64_t{width} * height;
  // Without --any-length the count must match exactly and no byte may be left over: a 10x10
  // picture at 18 bits needs 400 bytes, no more and no fewer.
  if (o.anyLength || (found.pixels == wanted && !found.looseBytes)) return;
  inFile(o.input, [&] {
    throw Error("at BitFormat " + std::to_string(o.bits) + " it holds " + std::to_string(found.pixels) + " pixels" +
                (found.looseBytes ? " and bytes that make none" : "") + ", not the " + std::to_string(wanted) +
                " of a " + std::to_string(width) + "x" + std::to_string(height) +
                " picture (--any-length decodes it all the same)");
  });
}

void printSummary(const Picture& picture, int bits, std::size_t streamBytes) {
  std::cout << "{\"width\": " << picture.width() << ", \"height\": " << picture.height()
            << ", \"bitFormat\": " << bits << ", \"streamBytes\": " << streamBytes << "}\n";
}

void decode(const PictureOptions& o) {
  // The size is parsed before the stream is read, and the stream checked before it is decoded, so
  // a wrong size or a stream that does not fit ends the command with the output file untouched.
  const auto [width, height] = parseSize(o.size);
  const auto stream = readWholeFile(o.input);
  checkDescribes(o, stream, width, height);
  const auto picture =
      DecodeBitmap(stream, static_cast<std::uint8_t>(o.bits), width, height, kFailOnMessage);
  writeWholeFile(o.output, writeBmp(*picture));
  cli::reportWritten(o.output);
  // The summary goes to stdout as one line of JSON, with the length of the stream that was read;
  // encode prints the length of the one it made.
  printSummary(*picture, o.bits, stream.size());
}

void encode(const PictureOptions& o) {
  // This rule ties two options together, so it is tested here rather than by a check on either
  // option, and before the picture is loaded.
  if (o.pack && o.bits != kBitFormat16)
    throw CLI::ValidationError("--pack", "run-length packing exists for --bits 16 only");
  auto picture = loadPicture(o.input);
  const auto stream = EncodeBitmap(picture, static_cast<std::uint8_t>(o.bits), o.pack, kFailOnMessage);
  writeWholeFile(o.output, stream->bytes());
  cli::reportWritten(o.output);
  printSummary(picture, o.bits, stream->size());
}

// Gives both commands the same --bits. As it is required, the default in PictureOptions is not
// what they run with, and as only 16 and 18 pass, the casts to uint8_t in decode and encode lose
// nothing.
void addBits(CLI::App& command, PictureOptions& o) {
  command.add_option("--bits", o.bits, "BitFormat of the stream: 16 or 18")
      ->required()
      ->check(CLI::IsMember({16, 18}));
}

}  // namespace

void addPictureCommands(CLI::App& app) {
  auto* picture = addCommandGroup(app, "picture", "Raw device pixel streams to and from pictures");

  // Captured by both callbacks, which keeps the fields that the options write to alive after this
  // function returns.
  auto o = std::make_shared<PictureOptions>();

  auto* decodeCommand = picture->add_subcommand("decode", "Decode a device pixel stream into a BMP file");
  addBits(*decodeCommand, *o);
  // Taken as plain text; a malformed size is refused by parseSize once the callback runs.
  decodeCommand->add_option("--size", o->size, "Picture size as WIDTHxHEIGHT")->required();
  decodeCommand->add_flag("--any-length", o->anyLength,
                          "Decode a stream that holds more or fewer pixels than WIDTHxHEIGHT: pixels it does "
                          "not reach stay white, the surplus is left out (without it, such a stream is refused)");
  decodeCommand->add_option("STREAM", o->input, "Device pixel stream file")->required();
  decodeCommand->add_option("OUT", o->output, "BMP file to write")->required();
  decodeCommand->callback([o] { decode(*o); });

  auto* encodeCommand =
      picture->add_subcommand("encode", "Encode a BMP, JPEG or PNG picture as a device pixel stream");
  addBits(*encodeCommand, *o);
  encodeCommand->add_flag("--pack", o->pack, "Run-length packing (--bits 16 only: refused with 18)");
  encodeCommand->add_option("PICTURE", o->input, "Picture file (.bmp, .jpg, .jpeg, .png)")->required();
  encodeCommand->add_option("OUT", o->output, "Device pixel stream file to write")->required();
  encodeCommand->callback([o] { encode(*o); });
}
