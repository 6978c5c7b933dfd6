/*
 * Runs the rsr langs, strings and set commands on a small string table in a temporary folder and
 * checks exit status, both output streams and the bytes left on disk. Each test starts from the
 * same table, written by SetUp, and compares files with what WriteRSR makes of an expected table.
 * Strings are stored as Windows-1252 bytes and given and printed as UTF-8, so much of the checking
 * is about that conversion. Refused commands must leave the table as it was.
 */
#include <gtest/gtest.h>

#include "TestFolder.h"
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/Files.h"
#include "cli/CliRun.h"
#include "rsr/RsrFormat.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// LangCount, Langs and RSRStrings have to agree in length. The last number of each Langs entry is
// the LangId. The second language holds characters that need care: 0x80 is the euro sign, 0x81 has
// no character in Windows-1252, and a quote, a backslash and a line break need escaping. The third
// has no strings.
RSRTable sampleTable() {
  RSRTable table;
  table.Header.Version = 1;
  table.Header.Opaque = 77;
  table.Header.LangCount = 3;
  table.Header.Langs = {{0, 0, 0, 1}, {0, 0, 0, 3}, {0, 0, 0, 40}};
  table.RSRStrings = {{"Open", "Save", ""},
                      {"Ouvrir", "\"Enregistr\xE9\"\\\x80\n\x81"},
                      {}};
  return table;
}

class RsrCliTest : public ::testing::Test {
protected:
  TestFolder folder_;
  void SetUp() override {
    dir_ = folder_.path();
    table_ = dir_ / "table.rsr";
    writeWholeFile(table_, WriteRSR(sampleTable()));
  }

  static testing::CliResult cli(const std::vector<std::string>& args) { return testing::runCli(args); }

  fs::path dir_;
  fs::path table_;
};

// The text columns are position, LangId, name and number of strings. LangId 40 has no name, so its
// number stands in for it in both forms.
TEST_F(RsrCliTest, LangsListsTheLanguageTable) {
  const auto json = cli({"rsr", "langs", table_.string(), "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"version\":1,\"opaque\":77,\"languages\":["
            "{\"lang_id\":1,\"name\":\"English\",\"count\":3},"
            "{\"lang_id\":3,\"name\":\"Fran\u00e7ais\",\"count\":2},"
            "{\"lang_id\":40,\"name\":\"40\",\"count\":0}]}\n");

  const auto text = cli({"rsr", "langs", table_.string()});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "0\t1\tEnglish\t3\n1\t3\tFran\u00e7ais\t2\n2\t40\t40\t0\n");
}

// The argument is the position in the table, not the LangId: 1 selects the language with LangId 3.
// Byte 0x80 comes out as U+20AC, while 0x81 keeps its value as U+0081.
TEST_F(RsrCliTest, StringsAreUnicodeAndEscapedInJson) {
  const auto json = cli({"rsr", "strings", table_.string(), "1", "--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"lang_id\":3,\"strings\":[\"Ouvrir\","
            "\"\\\"Enregistr\u00e9\\\"\\\\\u20ac\\n\u0081\"]}\n");

  // The text form prints a line for an empty string too, so the index column has no gaps.
  const auto text = cli({"rsr", "strings", table_.string(), "0"});
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out, "0\tOpen\n1\tSave\n2\t\n");

  const auto none = cli({"rsr", "strings", table_.string(), "2", "--json"});
  EXPECT_EQ(none.out, "{\"lang_id\":40,\"strings\":[]}\n");
}

TEST_F(RsrCliTest, SetRoundTripsEveryByteThroughUnicode) {
  // Every non-zero byte value, given as its Unicode text, comes back as the same byte.
  std::string allBytes;
  // Starts at 1 because a zero byte ends a string, both in the table and in a program argument.
  for (int b = 1; b < 256; ++b) allBytes += static_cast<char>(b);
  const auto out = dir_ / "out.rsr";
  const auto set = cli({"rsr", "set", table_.string(), "0", "1", cp1252ToUtf8(allBytes), "-o",
                        out.string()});
  ASSERT_EQ(set.status, 0) << set.err;
  EXPECT_EQ(set.out, "");

  auto expected = sampleTable();
  expected.RSRStrings[0][1] = allBytes;
  // Comparing whole files shows that changing one string disturbs neither the header nor the other
  // strings.
  EXPECT_EQ(readWholeFile(out), WriteRSR(expected));
  EXPECT_EQ(readWholeFile(table_), WriteRSR(sampleTable())) << "-o leaves the source as it was";

  // Back to the old text, in place: the file is the original again.
  const auto back = cli({"rsr", "set", out.string(), "0", "1", "Save"});
  ASSERT_EQ(back.status, 0) << back.err;
  EXPECT_EQ(readWholeFile(out), WriteRSR(sampleTable()));

  // This run has no -o and so changes the table itself. The two characters must be stored as the
  // single bytes 0xE0 and 0x80, and the header's Opaque must survive the rewrite.
  const auto accented = cli({"rsr", "set", table_.string(), "1", "0", "Ouvrir \u00e0 \u20ac"});
  ASSERT_EQ(accented.status, 0) << accented.err;
  const auto read = ReadRSR(readWholeFile(table_));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->RSRStrings[1][0], "Ouvrir \xE0 \x80");
  EXPECT_EQ(read->Header.Opaque, 77u);
}

TEST_F(RsrCliTest, FailuresExitWithAMessageAndLeaveTheFile) {
  auto rejected = readWholeFile(table_);
  // The first byte of the file is the version byte that the reader checks.
  rejected[0] = 2;
  writeWholeFile(dir_ / "v2.rsr", rejected);
  auto cut = readWholeFile(table_);
  // The language table takes 3 x 16 = 48 bytes from offset 12 and so ends at 60. Cutting at 30
  // leaves the header whole and breaks off inside that table.
  cut.resize(30);
  writeWholeFile(dir_ / "cut.rsr", cut);

  struct Case {
    std::vector<std::string> args;
    std::string message;
    int status = 1;
  };
  // Status 1 stands for a file or a position in it that is refused, status 2 for an argument wrong
  // in itself. The last case is the latter: U+0151 has no byte in Windows-1252.
  const Case cases[] = {
      {{"rsr", "langs", (dir_ / "v2.rsr").string()},
       (dir_ / "v2.rsr").string() + ": not an RSR string table: its version byte is 2, not 1"},
      {{"rsr", "strings", (dir_ / "cut.rsr").string(), "0"},
       (dir_ / "cut.rsr").string() +
           ": not an RSR string table: Read beyond end of file: the RSR language table (3 "
           "languages) needs 48 bytes at offset 12, the file has 30 bytes"},
      {{"rsr", "langs", "/dev/zero"},
       "Cannot open file \"/dev/zero\". It is a character device, not a regular file."},
      {{"rsr", "langs", (dir_ / "missing.rsr").string()}, "Cannot open file"},
      {{"rsr", "strings", table_.string(), "3"},
       table_.string() + ": There is no language 3: the table has 3 languages, numbered from 0"},
      {{"rsr", "set", table_.string(), "0", "3", "x"},
       table_.string() + ": There is no string 3 in language 0: it has 3 strings, numbered from 0"},
      {{"rsr", "set", table_.string(), "0", "0", "\u0151"},
       "TEXT: it cannot be stored: it holds characters outside Windows-1252", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args[2]);
    const auto run = cli(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    // A search rather than an exact comparison, because some messages here are just the beginning
    // of what is printed.
    EXPECT_NE(run.err.find("tolvane-cli: " + c.message), std::string::npos) << run.err;
  }
  EXPECT_EQ(readWholeFile(table_), WriteRSR(sampleTable()));
}

// In the last case the digits are the largest 64-bit number, but the x behind them means the
// argument as a whole is no number.
TEST_F(RsrCliTest, NegativeNumbersAreInvalidArguments) {
  const std::vector<std::string> cases[] = {
      {"rsr", "strings", table_.string(), "-1"},
      {"rsr", "set", table_.string(), "-1", "0", "x"},
      {"rsr", "set", table_.string(), "0", "-1", "x"},
      {"rsr", "strings", table_.string(), "18446744073709551615x"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[3] + " " + (args.size() > 4 ? args[4] : ""));
    const auto run = cli(args);
    EXPECT_EQ(run.status, 2);  // a usage error
    EXPECT_EQ(run.out, "");
    // The message has to quote the argument at fault. Where args[3] is the valid "0", that is
    // args[4].
    EXPECT_NE(run.err.find("must be a whole number from 0 up, not \"" + (args[3] == "0" ? args[4] : args[3]) + "\""),
              std::string::npos)
        << run.err;
  }
  EXPECT_EQ(readWholeFile(table_), WriteRSR(sampleTable()));
}

TEST_F(RsrCliTest, SavesReplaceOnlyRegularFilesAndInputsMustBeOne) {
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0644), 0);
  fs::create_directories(dir_ / "folder");
  // Making a device node takes privileges that an ordinary test run lacks. A failure here skips
  // that target instead of failing the test.
  const bool device = ::mknod((dir_ / "nulldev").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  for (const std::string name : {"fifo", "folder", "nulldev"}) {
    if (name == "nulldev" && !device) continue;  // a device needs root
    SCOPED_TRACE(name);
    const auto target = dir_ / name;
    const auto type = fs::symlink_status(target).type();
    const auto saved = cli({"rsr", "set", table_.string(), "0", "0", "x", "-o", target.string()});
    EXPECT_EQ(saved.status, 1);
    EXPECT_NE(saved.err.find("tolvane-cli: Cannot create file \"" + target.string() + "\". It is a"),
              std::string::npos)
        << saved.err;
    // The type is read without following links and compared with the one before, which shows that
    // the save did not put a regular file in place of the target.
    EXPECT_EQ(fs::symlink_status(target).type(), type);

    const auto read = cli({"rsr", "langs", target.string()});  // must not wait for a writer
    EXPECT_EQ(read.status, 1);
    EXPECT_NE(read.err.find("not a regular file"), std::string::npos) << read.err;
  }
  EXPECT_EQ(readWholeFile(table_), WriteRSR(sampleTable()));
}

}  // namespace
}  // namespace tolvane
