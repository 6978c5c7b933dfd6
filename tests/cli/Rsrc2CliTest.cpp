/*
 * Runs the rsrc2 commands on a container built in memory that holds two pictures, four animations
 * and two sounds. SetUp writes it as boot.cnt and keeps both its bytes and its layout, from which
 * the tests derive the offsets they expect. Changed files are read back and compared item by item,
 * because a replaced or inserted item can move others. Command arguments count animations and
 * frames from 1, the helpers from 0. Refused commands must leave the input as it was.
 */
#include <gtest/gtest.h>

#include "FolderNames.h"
#include "TestFolder.h"

#include <filesystem>
#include <string>
#include <vector>

#include "base/Bmp.h"
#include "base/Files.h"
#include "cli/CliRun.h"
#include "rsrc2/Rsrc2Bytes.h"
#include "rsrc2/Rsrc2Format.h"
#include "rsrc2/Rsrc2Items.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using namespace tolvane::testing;

// built_ describes the file as SetUp wrote it. After a command has changed file_, its offsets may
// no longer hold.
class Rsrc2CliTest : public ::testing::Test {
protected:
  TestFolder folder_;
  void SetUp() override {
    dir_ = folder_.path();
    built_ = buildRsrc2();
    file_ = write("boot.cnt", built_.bytes);
  }
  // Writing a name again overwrites the file, which a test uses to put a new container in place
  // for each case.
  fs::path write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    writeWholeFile(dir_ / name, bytes);
    return dir_ / name;
  }
  // A single colour throughout makes the frame data pack very small: 4 x 3 pixels become 4 bytes,
  // against 24 unpacked. Tests use this to change a frame's length.
  fs::path picture(const std::string& name, std::uint32_t width, std::uint32_t height, std::uint16_t colour) {
    Picture p(width, height, PixelFormat::Rgb565);
    for (std::uint32_t y = 0; y < height; ++y)
      for (std::uint32_t x = 0; x < width; ++x) p.setPixel(x, y, colour);
    return write(name, writeBmp(p));
  }
  // The expected export is the item decoded by the library and written as a BMP, so the command
  // must add nothing and lose nothing on the way.
  std::vector<std::uint8_t> bmpOf(const fs::path& file, RSRC2Target target) {
    return writeBmp(DecodeRSRC2Item(LoadRSRC2(file), target));
  }
  std::vector<std::string> names() {
    const auto found = namesIn(dir_);
    return {found.begin(), found.end()};
  }
  static testing::CliResult cli(const std::vector<std::string>& args) { return testing::runCli(args); }

  fs::path dir_, file_;
  Rsrc2Built built_;
};

TEST_F(Rsrc2CliTest, InfoPrintsHeaderFramesAndSounds) {
  const auto& l = built_.layout;
  std::string expected = "{\"header\":{\"internal_offset\":" + std::to_string(l.internalOffset) +
                         ",\"internal_size\":24,\"external_offset\":" + std::to_string(l.externalOffset) +
                         ",\"external_size\":12,\"follows_internal\":286326784,\"follows_all\":572653568,"
                         "\"internal_width\":4,\"internal_height\":3,\"external_width\":3,\"external_height\":2,"
                         "\"has_internal\":1,\"has_external\":1},\"animations\":[";
  // In order of number. The loop counts from 0 to match layout.frames and prints a + 1.
  const char* const animationNames[] = {"Startup", "Statup (External)", "Shutdown", "Shutdown (External)"};
  for (int a = 0; a < 4; ++a) {
    expected += std::string(a ? "," : "") + "{\"number\":" + std::to_string(a + 1) + ",\"name\":\"" +
                animationNames[a] + "\",\"frames\":[";
    // Each element but the first puts a comma in front of itself, so an animation without frames
    // would give an empty list.
    for (std::size_t f = 0; f < l.frames[a].size(); ++f)
      expected += std::string(f ? "," : "") + "{\"offset\":" + std::to_string(l.frames[a][f].offset) +
                  ",\"size\":" + std::to_string(l.frames[a][f].size) +
                  ",\"duration\":" + std::to_string(l.frames[a][f].duration) + "}";
    expected += "]}";
  }
  expected += "],\"sounds\":[{\"name\":\"startup\",\"offset\":" + std::to_string(l.soundOffset[0]) +
              ",\"size\":12},{\"name\":\"shutdown\",\"offset\":" + std::to_string(l.soundOffset[1]) +
              ",\"size\":19}]}\n";
  const auto json = cli({"rsrc2", "info", file_.string(), "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, expected);

  const auto text = cli({"rsrc2", "info", file_.string()});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
            "internal picture: 4 x 3, 24 bytes at " + std::to_string(l.internalOffset));
  // Animation 4 is index 3 of the layout. Its first frame has the largest 32-bit duration, which
  // must be printed as an unsigned number and not as -1.
  EXPECT_NE(text.out.find("animation 4 Shutdown (External): 2 frames\n  frame 1: 6 bytes at " +
                          std::to_string(l.frames[3][0].offset) + ", 4294967295 ms\n"),
            std::string::npos)
      << text.out;
}

TEST_F(Rsrc2CliTest, ExportWritesThePicturesUnderTheWindowsNames) {
  const auto result = cli({"rsrc2", "export", file_.string()});
  EXPECT_EQ(result.status, 0) << result.err;
  // The names give the animation and then the frame, both from 1: animations 1 to 4 have 3, 1, 2
  // and 2 frames. The helper's frame(1, 0) below is therefore boot2_1.BMP.
  EXPECT_EQ(names(), std::vector<std::string>({"boot.cnt", "boot1_1.BMP", "boot1_2.BMP", "boot1_3.BMP",
                                               "boot2_1.BMP", "boot3_1.BMP", "boot3_2.BMP", "boot4_1.BMP",
                                               "boot4_2.BMP", "boot_LCD.BMP", "boot_SubLCD.BMP"}));
  EXPECT_EQ(readWholeFile(dir_ / "boot_LCD.BMP"), bmpOf(file_, RSRC2Target::internalPicture()));
  EXPECT_EQ(readWholeFile(dir_ / "boot2_1.BMP"), bmpOf(file_, RSRC2Target::frame(1, 0)));
  EXPECT_EQ(readWholeFile(dir_ / "boot4_2.BMP"), bmpOf(file_, RSRC2Target::frame(3, 1)));
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("wrote: " + (dir_ / "boot3_2.BMP").string() + "\n"), std::string::npos) << result.err;
}

TEST_F(Rsrc2CliTest, ExportSkipsAbsentPicturesAndReportsDamagedFrames) {
  Rsrc2Recipe recipe;
  recipe.hasExternal = 0;
  // Two frames in animation 1 and none in the others, so there is one frame to damage and one that
  // must still be exported.
  recipe.durations = {{{1, 2}, {}, {}, {}}};
  auto bytes = buildRsrc2(recipe).bytes;
  // A frame's slot holds its offset, then its size at +4 and its duration at +8. The size becomes
  // 16777215, far more than the file has, while the offset stays valid.
  put32(bytes, slotPosition(0, 0) + 4, 0xFFFFFF);
  const auto file = write("part.cnt", bytes);
  fs::create_directory(dir_ / "out");
  // With -q the "wrote:" lines go, but what was left out or skipped is still reported. The damaged
  // frame makes the status 1 even though the other pictures are written.
  const auto result = cli({"rsrc2", "export", file.string(), "--into", (dir_ / "out").string(), "-q"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "left out: external picture: the file says it has none\n"
                        "skipped: RSRC2 frame 1 of animation 1 (Startup): its data runs "
                        "past the end of the file (offset " + std::to_string(get32(bytes, slotPosition(0, 0))) +
                        ", 16777215 bytes, file " + std::to_string(bytes.size()) + " bytes)\n");
  EXPECT_TRUE(fs::exists(dir_ / "out" / "part_LCD.BMP"));
  EXPECT_TRUE(fs::exists(dir_ / "out" / "part1_2.BMP"));
  EXPECT_FALSE(fs::exists(dir_ / "out" / "part1_1.BMP"));
  EXPECT_FALSE(fs::exists(dir_ / "out" / "part_SubLCD.BMP"));
}

TEST_F(Rsrc2CliTest, SoundsAreCopiedAsTheyAre) {
  const auto result = cli({"rsrc2", "sounds", file_.string()});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "wrote: " + (dir_ / "boot_MMFIn.mmf").string() + "\nwrote: " + (dir_ / "boot_MMFOut.mmf").string() + "\n");
  // The texts are 12 and 19 bytes long, the sizes that info lists for the two sounds.
  EXPECT_EQ(testing::fileText(dir_ / "boot_MMFIn.mmf"), "MMMD startup");
  EXPECT_EQ(testing::fileText(dir_ / "boot_MMFOut.mmf"), "MMMD shutdown sound");

  fs::create_directory(dir_ / "s");
  EXPECT_EQ(cli({"rsrc2", "sounds", file_.string(), "--into", (dir_ / "s").string()}).status, 0);
  EXPECT_EQ(testing::fileText(dir_ / "s" / "boot_MMFOut.mmf"), "MMMD shutdown sound");
}

// boot_MMFIn.mmf, then boot_LCD.BMP, is a hard link to boot.cnt: it is refused, the other
// files are written, and boot.cnt keeps its bytes.
TEST_F(Rsrc2CliTest, NothingIsWrittenIntoTheFileBeingRead) {
  const auto before = readWholeFile(file_);
  const struct {
    const char* command;
    const char* name;
    const char* item;
  } cases[] = {{"sounds", "boot_MMFIn.mmf", "startup sound"}, {"export", "boot_LCD.BMP", "internal picture"}};
  for (const auto& [command, name, item] : cases) {
    SCOPED_TRACE(command);
    // A hard link is a second name for the same file, so comparing paths would not reveal it.
    // Opening it for writing would empty the container while it is still being read.
    fs::create_hard_link(file_, dir_ / name);
    const auto result = cli({"rsrc2", command, file_.string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("skipped: " + std::string(item) + ": Cannot create file \"" + (dir_ / name).string() +
                              "\". It is the file being read.\n"),
              std::string::npos)
        << result.err;
    EXPECT_EQ(readWholeFile(file_), before);
  }
  // The refusal concerns one item: the other sound and the frames are written all the same.
  EXPECT_EQ(testing::fileText(dir_ / "boot_MMFOut.mmf"), "MMMD shutdown sound");
  EXPECT_TRUE(fs::exists(dir_ / "boot1_1.BMP"));
}

TEST_F(Rsrc2CliTest, ReplaceRewritesTheFileOrWritesAnother) {
  // The mask clears bit 5, which turns 0x1234 into 0x1214, the value read back below. The new data
  // has the old length of 24 bytes, so the picture stays at its offset.
  const auto same = cli({"rsrc2", "replace", file_.string(), "internal", picture("i.bmp", 4, 3, 0x1234 & 0xFFDF).string()});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_EQ(same.out, "internal picture: 24 bytes at " + std::to_string(built_.layout.internalOffset) + "\n");
  EXPECT_EQ(DecodeRSRC2Item(LoadRSRC2(file_), RSRC2Target::internalPicture()).pixel(3, 2), 0x1214u);

  const auto before = readWholeFile(file_);
  const auto out = dir_ / "out.cnt";
  // Target 1:2 is frame0.1 and slot (0, 1) in the helpers' counting. A duration of -1 is accepted
  // and stored as 4294967295.
  const auto frame = cli({"rsrc2", "replace", file_.string(), "1:2", picture("f.bmp", 4, 3, 0x0841).string(),
                          "--duration", "-1", "-o", out.string()});
  EXPECT_EQ(frame.status, 0) << frame.err;
  EXPECT_EQ(readWholeFile(file_), before);
  const auto after = readWholeFile(out);
  const auto items = itemsOf(after);
  EXPECT_EQ(items.at("frame0.1").size, 4u);
  EXPECT_EQ(get32(after, slotPosition(0, 1) + 8), 4294967295u);
  // Items are matched by name because the replaced frame got another length and those behind it
  // may have moved. Their bytes must be the same wherever they now are.
  for (const auto& [name, item] : itemsOf(before)) {
    if (name == "frame0.1" || name == "internal") continue;
    EXPECT_EQ(bytesAt(after, items.at(name)), bytesAt(before, item)) << name;
  }

  // An explicit time is set also when the data keeps its length; without one it stays.
  EXPECT_EQ(cli({"rsrc2", "replace", out.string(), "1:2", (dir_ / "f.bmp").string(), "--duration", "40"}).status, 0);
  EXPECT_EQ(get32(readWholeFile(out), slotPosition(0, 1) + 8), 40u);
  // No duration is given for frame 1, so it keeps the 100 it had although its data is replaced.
  EXPECT_EQ(cli({"rsrc2", "replace", out.string(), "1:1", (dir_ / "f.bmp").string()}).status, 0);
  EXPECT_EQ(get32(readWholeFile(out), slotPosition(0, 0) + 8), 100u);
}

// Animation 4 takes pictures of 3 x 2 pixels and animation 1 of 4 x 3, so each insertion needs a
// picture of its own size.
TEST_F(Rsrc2CliTest, InsertAddsAFrameAtTheEnd) {
  const auto result = cli({"rsrc2", "insert", file_.string(), "4", picture("n.bmp", 3, 2, 0x0841).string()});
  EXPECT_EQ(result.status, 0) << result.err;
  const auto after = readWholeFile(file_);
  const auto& last = built_.layout.frames[3][1];
  // The new frame starts where the animation's last frame ended. Its count goes from 2 to 3, and a
  // frame inserted without --duration gets 100.
  EXPECT_EQ(result.out, "frame 3 of animation 4 (Shutdown (External)): 4 bytes at " +
                            std::to_string(last.offset + last.size) + "\n");
  EXPECT_EQ(get32(after, countPosition(3)), 3u);
  EXPECT_EQ(get32(after, slotPosition(3, 2) + 8), 100u);
  EXPECT_EQ(DecodeRSRC2Item(LoadRSRC2(file_), RSRC2Target::frame(3, 2)).pixel(2, 1), 0x0841u);

  EXPECT_EQ(cli({"rsrc2", "insert", file_.string(), "1", picture("m.bmp", 4, 3, 0).string(), "--duration", "7"}).status, 0);
  // Animation 1 had three frames, so the new one is in slot 3.
  EXPECT_EQ(get32(readWholeFile(file_), slotPosition(0, 3) + 8), 7u);
}

TEST_F(Rsrc2CliTest, BadArgumentsWriteNothing) {
  const auto small = picture("small.bmp", 4, 3, 0).string();
  const auto out = (dir_ / "out.cnt").string();
  // Status 2 means an argument is wrong in itself, such as 4294967296, one more than 32 bits hold.
  // Status 1 means it had to be checked against a file: 1:4 is well formed, but animation 1 has
  // three frames, and 2:1 exists but wants 3 x 2 pixels.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"replace", file_.string(), "0:1", small}, 2, "\"0:1\" is no target: give internal, external or ANIMATION:FRAME"},
      {{"replace", file_.string(), "5:1", small}, 2, "\"5:1\" is no target"},
      {{"replace", file_.string(), "-1:1", small}, 2, "\"-1:1\" is no target"},
      {{"replace", file_.string(), "1", small}, 2, "\"1\" is no target"},
      {{"replace", file_.string(), "Internal", small}, 2, "\"Internal\" is no target"},
      {{"replace", file_.string(), "1:0", small}, 2, "\"1:0\" is no target"},
      {{"replace", file_.string(), "1:4", small}, 1,
       file_.string() + ": there is no frame 4 of animation 1: it has 3 frames, numbered from 1"},
      {{"replace", file_.string(), "1:-1", small}, 2, "\"1:-1\" is no target"},
      {{"replace", file_.string(), "2:1", small}, 1, "small.bmp\" is 4 x 3 pixels, not 3 x 2"},
      {{"replace", file_.string(), "1:1", small, "--duration", "4294967296"}, 2, "\"4294967296\" is no frame time"},
      {{"replace", file_.string(), "internal", small, "--duration", "5"}, 2, "--duration: applies to frames only"},
      {{"insert", file_.string(), "0", small}, 2, "\"0\" is no animation: give a number from 1 to 4"},
      {{"insert", file_.string(), "5", small}, 2, "\"5\" is no animation"},
      {{"insert", file_.string(), "-1", small}, 2, "\"-1\" is no animation"},
      {{"insert", file_.string(), "1", small, "--duration", "ten"}, 2, "\"ten\" is no frame time"},
      {{"insert", file_.string(), "1", (dir_ / "none.bmp").string()}, 1, "Cannot open file"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"rsrc2"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // Each command is given an output file, so a write that should not happen shows up as out.cnt.
    // The comparison at the end covers the input.
    args.insert(args.end(), {"-o", out});
    const auto result = cli(args);
    SCOPED_TRACE(c.args[2]);
    EXPECT_EQ(result.status, c.status);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(out));
  }
  EXPECT_EQ(readWholeFile(file_), built_.bytes);
}

// Replace and insert move items by where their bytes lie, or refuse, naming both items and
// leaving the file as it was.
TEST_F(Rsrc2CliTest, RewritesGoByWhereTheItemsLieOrAreRefused) {
  auto wrapping = built_.bytes;  // frame 3 of animation 1 ends at 2^32
  // 4294967280 + 16 is 4294967296, which in 32 bits would wrap to 0 and make the frame seem to end
  // at the start of the file. The refusal must name the true end.
  put32(wrapping, slotPosition(0, 2), 0xFFFFFFF0);
  put32(wrapping, slotPosition(0, 2) + 4, 16);
  auto overlapping = built_.bytes;
  // Frame 2 of animation 3 now starts 2 bytes into frame 1, which is 6 bytes long. Giving frame 1
  // a new length would disturb both.
  put32(overlapping, slotPosition(2, 1), get32(overlapping, slotPosition(2, 0)) + 2);
  const auto frame = picture("f.bmp", 4, 3, 0x0841).string();  // 4 bytes packed: a new length
  const struct {
    const char* name;
    std::vector<std::uint8_t> file;
    std::vector<std::string> args;
    std::string refusal;  // empty: done
  } cases[] = {
      {"a frame of animation 4 in front of the startup sound", frameOfAnimation4BeforeTheStartupSound(),
       {"replace", "1:1", frame}, ""},
      {"an insertion behind a frame that ends at 2^32", wrapping, {"insert", "1", frame},
       "RSRC2 frame 3 of animation 1 (Startup) at offset 4294967280 (16 bytes) ends at 4294967296"},
      {"overlapping frames", overlapping, {"replace", "3:1", frame},
       "RSRC2 frame 1 of animation 3 (Shutdown) at offset " + std::to_string(get32(overlapping, slotPosition(2, 0))) +
           " (6 bytes) overlaps frame 2 of animation 3 (Shutdown)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = write("case.cnt", c.file);
    // The case lists the command first and then what follows the file, so the path goes in
    // between.
    std::vector<std::string> args = {"rsrc2", c.args[0], file.string()};
    args.insert(args.end(), c.args.begin() + 1, c.args.end());
    const auto result = cli(args);
    const auto after = readWholeFile(file);
    if (!c.refusal.empty()) {
      EXPECT_EQ(result.status, 1);
      // Searching backwards from position 0 can match at the very start alone, so this tests that
      // the error begins with the text. What comes after it is left open.
      EXPECT_EQ(result.err.rfind("tolvane-cli: " + file.string() + ": " + c.refusal, 0), 0u) << result.err;
      EXPECT_EQ(after, c.file);
      continue;
    }
    EXPECT_EQ(result.status, 0) << result.err;
    const auto items = itemsOf(after);
    for (const auto& [name, item] : itemsOf(c.file)) {
      // This is the frame that was replaced. The rest, including the startup sound that lies
      // behind a frame of animation 4, must keep their bytes.
      if (name == "frame0.0") continue;
      EXPECT_EQ(bytesAt(after, items.at(name)), bytesAt(c.file, item)) << name;
    }
  }
}

TEST_F(Rsrc2CliTest, FilesThatAreNoRsrc2AreNamed) {
  auto swapped = built_.bytes;
  // The same four bytes as the expected word, in reverse order.
  put32(swapped, rsrc2::kHeader, 0x5D5C5B5A);
  const auto bad = write("x.cnt", swapped).string();
  const auto pic = picture("p.bmp", 4, 3, 0).string();
  // The picture for replace and insert is a good one of the right size, so the container is the
  // one thing left to refuse.
  const std::vector<std::string> commands[] = {
      {"info", bad}, {"export", bad}, {"sounds", bad}, {"replace", bad, "internal", pic}, {"insert", bad, "1", pic}};
  for (const auto& command : commands) {
    std::vector<std::string> args = {"rsrc2"};
    args.insert(args.end(), command.begin(), command.end());
    const auto result = cli(args);
    EXPECT_EQ(result.status, 1) << command[0];
    EXPECT_EQ(result.err, "tolvane-cli: " + bad + ": not an RSRC2 file: the word at offset 32768 is 0x5D5C5B5A, "
                          "not 0x5A5B5C5D\n") << command[0];
  }
  // Nothing but the inputs is in the folder after five refused commands, so not even an empty
  // output file was begun.
  EXPECT_EQ(names(), std::vector<std::string>({"boot.cnt", "p.bmp", "x.cnt"}));
}

}  // namespace
}  // namespace tolvane
