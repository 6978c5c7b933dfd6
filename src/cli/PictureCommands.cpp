// tolvane-cli picture decode|encode: raw device pixel streams to and from pictures.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <regex>
#include <string>

#include "cli/CommandGroup.h"
#include "cli/Commands.h"
#include "codec/ImageUtils.h"
#include "base/Bmp.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "base/PictureLoader.h"

namespace {

using namespace tolvane;

struct PictureOptions {
  int bits = 16;
  std::string size;
  bool pack = false;
  std::string input;
  std::string output;
};

// The codecs' unknown-format boxes become errors here; --bits only lets 16 and 18 through.
const CodecMessageSink kFailOnMessage = failOnCodecMessage;

std::pair<std::uint32_t, std::uint32_t> parseSize(const std::string& text) {
  static const std::regex form(R"((\d{1,5})x(\d{1,5}))");
  std::smatch match;
  if (std::regex_match(text, match, form)) {
    const auto width = std::stoul(match[1]), height = std::stoul(match[2]);
    if (width >= 1 && width <= kMaxPictureSide && height >= 1 && height <= kMaxPictureSide)
      return {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  }
  throw Error("--size must be WIDTHxHEIGHT with each side 1 to 65535, not \"" + text + "\"");
}

void printSummary(const Picture& picture, int bits, std::size_t streamBytes) {
  std::cout << "{\"width\": " << picture.width() << ", \"height\": " << picture.height()
            << ", \"bitFormat\": " << bits << ", \"streamBytes\": " << streamBytes << "}\n";
}

void decode(const PictureOptions& o) {
  const auto [width, height] = parseSize(o.size);
  const auto stream = readWholeFile(o.input);
  const auto picture =
      DecodeBitmap(stream, static_cast<std::uint8_t>(o.bits), width, height, kFailOnMessage);
  writeWholeFile(o.output, writeBmp(*picture));
  printSummary(*picture, o.bits, stream.size());
}

void encode(const PictureOptions& o) {
  auto picture = loadPicture(o.input);
  const auto stream = EncodeBitmap(picture, static_cast<std::uint8_t>(o.bits), o.pack, kFailOnMessage);
  writeWholeFile(o.output, stream->bytes());
  printSummary(picture, o.bits, stream->size());
}

void addBits(CLI::App& command, PictureOptions& o) {
  command.add_option("--bits", o.bits, "BitFormat of the stream: 16 or 18")
      ->required()
      ->check(CLI::IsMember({16, 18}));
}

}  // namespace

void addPictureCommands(CLI::App& app) {
  auto* picture = addCommandGroup(app, "picture", "Raw device pixel streams to and from pictures");

  auto o = std::make_shared<PictureOptions>();

  auto* decodeCommand = picture->add_subcommand("decode", "Decode a device pixel stream into a BMP file");
  addBits(*decodeCommand, *o);
  decodeCommand->add_option("--size", o->size, "Picture size as WIDTHxHEIGHT")->required();
  decodeCommand->add_option("STREAM", o->input, "Device pixel stream file")->required();
  decodeCommand->add_option("OUT", o->output, "BMP file to write")->required();
  decodeCommand->callback([o] { decode(*o); });

  auto* encodeCommand =
      picture->add_subcommand("encode", "Encode a BMP, JPEG or PNG picture as a device pixel stream");
  addBits(*encodeCommand, *o);
  encodeCommand->add_flag("--pack", o->pack, "Run-length packing (BitFormat 16 only)");
  encodeCommand->add_option("PICTURE", o->input, "Picture file (.bmp, .jpg, .jpeg, .png)")->required();
  encodeCommand->add_option("OUT", o->output, "Device pixel stream file to write")->required();
  encodeCommand->callback([o] { encode(*o); });
}
