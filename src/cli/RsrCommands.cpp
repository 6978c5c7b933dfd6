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
#include "rsr/LanguageNames.h"
#include "rsr/RsrFormat.h"

namespace tolvane {
namespace {

struct RsrOptions {
  std::filesystem::path file;
  std::filesystem::path output;
  std::size_t language = 0;
  std::size_t index = 0;
  std::string text;
  bool json = false;
};

RSRTable readTable(const std::filesystem::path& file) {
  const auto bytes = readWholeFile(file);
  return readingAs(file, "an RSR string table", [&] {
    auto table = ReadRSR(bytes);
    if (!table)
      throw FormatError("its version byte is " + std::to_string(bytes[0]) + ", not 1");
    return std::move(*table);
  });
}

std::vector<std::string>& stringsOf(RSRTable& table, std::size_t language) {
  if (language >= table.RSRStrings.size())
    throw Error("There is no language " + std::to_string(language) + ": the table has " +
                std::to_string(table.RSRStrings.size()) + " languages, numbered from 0");
  return table.RSRStrings[language];
}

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

void printStrings(RSRTable& table, std::size_t language, bool json) {
  const auto& strings = stringsOf(table, language);
  if (json) {
    std::cout << "{\"lang_id\":" << table.Header.Langs[language].LangId << ",\"strings\":[";
    for (std::size_t j = 0; j < strings.size(); ++j)
      std::cout << (j ? "," : "") << jsonString(cp1252ToUtf8(strings[j]));
    std::cout << "]}\n";
    return;
  }
  for (std::size_t j = 0; j < strings.size(); ++j)
    std::cout << j << '\t' << cp1252ToUtf8(strings[j]) << '\n';
}

// The file reads back as set: text must be Windows-1252 and hold no zero byte.
std::string storableText(const std::string& utf8) {
  const auto bytes = utf8ToCp1252(utf8);
  if (!bytes) throw Error("The text cannot be stored: it holds characters outside Windows-1252");
  if (bytes->find('\0') != std::string::npos)
    throw Error("The text cannot be stored: a zero byte would end the string");
  return *bytes;
}

void setString(const RsrOptions& options) {
  auto table = readTable(options.file);
  auto& strings = stringsOf(table, options.language);
  if (options.index >= strings.size())
    throw Error("There is no string " + std::to_string(options.index) + " in language " +
                std::to_string(options.language) + ": it has " + std::to_string(strings.size()) +
                " strings, numbered from 0");
  strings[options.index] = storableText(options.text);
  replaceFile(options.output.empty() ? options.file : options.output, WriteRSR(table));
}

}  // namespace
}  // namespace tolvane

void addRsrCommands(CLI::App& app) {
  using tolvane::RsrOptions;
  auto* rsr = addCommandGroup(app, "rsr", "RSR string tables (.rsr)");
  auto options = std::make_shared<RsrOptions>();

  auto* langs = rsr->add_subcommand(
      "langs", "List the languages: position, LangId, name and number of strings, tab-separated");
  langs->add_option("FILE", options->file, "RSR file")->required();
  langs->add_flag("--json", options->json, "Print JSON");
  langs->callback([options] {
    tolvane::printLanguages(tolvane::readTable(options->file), options->json);
  });

  auto* strings = rsr->add_subcommand(
      "strings", "List the strings of a language: index and text, tab-separated (--json for exact text)");
  strings->add_option("FILE", options->file, "RSR file")->required();
  strings->add_option("LANG", options->language, "Position in the language table, from 0")
      ->required()
      ->check(wholeNumber());
  strings->add_flag("--json", options->json, "Print JSON");
  strings->callback([options] {
    auto table = tolvane::readTable(options->file);
    tolvane::printStrings(table, options->language, options->json);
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
