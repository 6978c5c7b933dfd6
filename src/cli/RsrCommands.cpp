// tolvane-cli rsr: list the languages and strings of an RSR string table, change a string.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "cli/CommandGroup.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Report.h"
#include "rsr/LanguageNames.h"
#include "rsr/RsrFormat.h"
#include "rsr/RsrLanguages.h"

namespace tolvane {
namespace {

// Shared by langs, strings and set. Each fills the fields it declares as arguments and the others
// keep their defaults; an empty output means that set writes back to file.
struct RsrOptions {
  std::filesystem::path file;
  std::filesystem::path output;
  std::size_t language = 0;
  std::size_t index = 0;
  std::string text;
  bool json = false;
};

// Header.Langs and RSRStrings are walked with one index, so the table must hold a list of strings
// for each language entry, in the same order. The text form prints that index first, and it is the
// LANG the other subcommands take.
void printLanguages(const RSRTable& table, bool json) {
  const auto& header = table.Header;
  if (json) {
    std::cout << "{\"version\":" << header.Version << ",\"opaque\":" << header.Opaque
              << ",\"languages\":[";
    for (std::size_t i = 0; i < header.Langs.size(); ++i) {
      const auto langId = header.Langs[i].LangId;
      std::cout << (i ? "," : "") << "{\"lang_id\":" << langId
                << ",\"name\":" << jsonString(cp1252ToUtf8(LanguageName(langId)))
                << ",\"count\":" << table.RSRStrings[i].size() << "}";
    }
    std::cout << "]}\n";
    return;
  }
  for (std::size_t i = 0; i < header.Langs.size(); ++i) {
    const auto langId = header.Langs[i].LangId;
    std::cout << i << '\t' << langId << '\t' << cp1252ToUtf8(LanguageName(langId)) << '\t'
              << table.RSRStrings[i].size() << '\n';
  }
}

// The strings are fetched before anything is printed, so an exception from LanguageStrings leaves
// stdout empty instead of holding half a JSON object.
void printStrings(const RSRTable& table, std::size_t language, bool json) {
  const auto& strings = LanguageStrings(table, language);
  if (json) {
    std::cout << "{\"lang_id\":" << table.Header.Langs[language].LangId << ",\"strings\":[";
    for (std::size_t j = 0; j < strings.size(); ++j)
      std::cout << (j ? "," : "") << jsonString(cp1252ToUtf8(strings[j]));
    std::cout << "]}\n";
    return;
  }
  // Strings are written as they stand, so one that holds a line break takes more than one line
  // here. That is why the help points to --json for exact text.
  for (std::size_t j = 0; j < strings.size(); ++j)
    std::cout << j << '\t' << cp1252ToUtf8(strings[j]) << '\n';
}

// The file reads back as set.
std::string storableText(const std::string& utf8) {
  auto text = RSRTextOf(utf8);
  // A refusal becomes a CLI11 validation error on TEXT, so it is reported as a wrong argument and
  // not as a failure of the file.
  switch (text.refusal) {
    case RSRTextRefusal::NotWindows1252:
      throw CLI::ValidationError("TEXT", "it cannot be stored: it holds characters outside Windows-1252");
    case RSRTextRefusal::ZeroByte:
      throw CLI::ValidationError("TEXT", "it cannot be stored: a zero byte would end the string");
    case RSRTextRefusal::None:
      break;
  }
  // bytes is a member of a local and not the local itself, so without std::move it would be
  // copied.
  return std::move(text.bytes);
}

// TEXT is checked before the file is loaded, and the index before anything is written, so a
// refused change leaves the file as it was.
void setString(const RsrOptions& options) {
  const auto text = storableText(options.text);
  auto table = LoadRSR(options.file);
  inFile(options.file, [&] {
    // Must stay a reference into table: the assignment below changes the table that WriteRSR then
    // turns into bytes, and a copy would lose the new string.
    auto& strings = LanguageStrings(table, options.language);
    if (options.index >= strings.size())
      throw Error("There is no string " + std::to_string(options.index) + " in language " +
                  std::to_string(options.language) + ": it has " + std::to_string(strings.size()) +
                  " strings, numbered from 0");
    strings[options.index] = text;
  });
  const auto target = options.output.empty() ? options.file : options.output;
  // The whole table is written again from memory, so the target can be the file it was read from.
  // The "wrote:" line comes after, so a failed write is not reported as done.
  replaceFile(target, WriteRSR(table));
  cli::reportWritten(target);
}

}  // namespace
}  // namespace tolvane

// Sets up the "rsr" group, which addRsrTranslationCommands looks up by name to add its own
// subcommands, so this function has to run first.
void addRsrCommands(CLI::App& app) {
  using tolvane::RsrOptions;
  auto* rsr = addCommandGroup(app, "rsr", "RSR string tables (.rsr)");
  // The subcommands below store into this one object, and each callback holds a copy of the
  // pointer, which keeps it alive after this function returns.
  auto options = std::make_shared<RsrOptions>();

  auto* langs = rsr->add_subcommand(
      "langs", "List the languages: position, LangId, name and number of strings, tab-separated");
  langs->add_option("FILE", options->file, "RSR file")->required();
  langs->add_flag("--json", options->json, "Print JSON");
  langs->callback([options] { tolvane::printLanguages(tolvane::LoadRSR(options->file), options->json); });

  auto* strings = rsr->add_subcommand(
      "strings", "List the strings of a language: index and text, tab-separated (--json for exact text)");
  strings->add_option("FILE", options->file, "RSR file")->required();
  strings->add_option("LANG", options->language, "Position in the language table, from 0")
      ->required()
      ->check(wholeNumber());
  strings->add_flag("--json", options->json, "Print JSON");
  // The check on LANG sees just the argument. Whether the table has that language comes out here,
  // once it is loaded, and inFile ties the error to the file.
  strings->callback([options] {
    const auto table = tolvane::LoadRSR(options->file);
    tolvane::inFile(options->file, [&] { tolvane::printStrings(table, options->language, options->json); });
  });

  auto* set = rsr->add_subcommand(
      "set", "Change one string and save the table (in place, atomically, unless -o is given)");
  set->add_option("FILE", options->file, "RSR file")->required();
  set->add_option("LANG", options->language, "Position in the language table, from 0")
      ->required()
      ->check(wholeNumber());
  set->add_option("INDEX", options->index, "Number of the string, from 0")->required()->check(wholeNumber());
  set->add_option("TEXT", options->text, "New text (UTF-8, must fit Windows-1252)")->required();
  set->add_option("-o,--output", options->output, "Write the table to this file instead");
  set->callback([options] { tolvane::setString(*options); });
}
