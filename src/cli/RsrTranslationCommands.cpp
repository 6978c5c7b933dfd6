// tolvane-cli rsr export-po|import-po|add-lang|diff: RSR string tables for translators.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "base/Files.h"
#include "cli/CommandGroup.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/Report.h"
#include "rsr/LanguageNames.h"
#include "rsr/PoExport.h"
#include "rsr/PoImport.h"
#include "rsr/PoReader.h"
#include "rsr/RsrDiff.h"
#include "rsr/RsrLanguages.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// One set of fields for four subcommands. file is FILE, or A in diff; source is --source in
// export-po and --copy-from in add-lang, and its default 0 picks the first language in both.
struct TranslationOptions {
  fs::path file, other, po;
  std::optional<fs::path> output;
  std::size_t language = 0, source = 0;
  std::uint32_t langId = 0;
  bool json = false;
  bool anyLanguage = false;
};

// The current minute in the form YYYY-MM-DD HH:MM+0000. The offset is fixed text, which is right
// because gmtime_r gives UTC; the 21 characters and their ending zero fit the buffer.
std::string utcNow() {
  const auto now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M+0000", &utc);
  return text;
}

// WriteRSR runs to its end before replaceFile is entered, so a table that cannot be written out
// leaves the target untouched.
void saveTable(const fs::path& target, const RSRTable& table) {
  replaceFile(target, WriteRSR(table));
  cli::reportWritten(target);
}

// ---- export-po / import-po --------------------------------------------------------

void exportPo(const TranslationOptions& o) {
  const auto table = LoadRSR(o.file);
  // The options are given by position, and language and source have the same type: swapping them
  // would compile and exchange the translated text with the msgid. Just the file name is passed
  // on, without its folder.
  const auto po =
      inFile(o.file, [&] { return ExportPo(table, {o.language, o.source, o.file.filename().string(), utcNow()}); });
  // A view of the text as bytes, without a copy, so po must live until the file is written.
  const std::span bytes(reinterpret_cast<const std::uint8_t*>(po.text.data()), po.text.size());
  if (o.output) {
    replaceFile(*o.output, bytes);
    cli::reportWritten(*o.output);
  } else {
    std::cout << po.text << std::flush;
  }
  // Goes to stderr because stdout may be carrying the PO text itself. It does not pass through
  // reportWritten, so quiet() does not silence it.
  if (po.markedFuzzy)
    std::cerr << po.markedFuzzy << (po.markedFuzzy == 1 ? " entry" : " entries")
              << " marked fuzzy: text and source differ in a line break at the start or end, "
                 "which msgfmt -c refuses in a translated entry\n";
}

// A PO file exported for another language would put its texts where they do not belong.
void checkLanguageOfPo(const TranslationOptions& o, const RSRTable& table, const PoCatalog& catalog) {
  // The caller must have checked o.language already, since it indexes Header.Langs here. importPo
  // does so before it reads the PO file.
  const auto langId = PoHeaderField(catalog, "X-Rsr-LangId");
  const auto target = table.Header.Langs[o.language].LangId;
  // A PO without the field is let through. The comparison is of text, not of numbers: for a LangId
  // of 1033 a field of "1033" passes and one of "01033" is refused.
  if (!langId || *langId == std::to_string(target)) return;
  throw Error(catalog.name + ": its X-Rsr-LangId is " + *langId + ", not the LangId of " +
              LanguageLabel(table, o.language) + " of " + o.file.string() +
              ": nothing imported (--any-lang imports it anyway)");
}

// Changes the table in memory first and saves it last, so an error in the arguments, the PO file
// or the import leaves the RSR file as it was.
void importPo(const TranslationOptions& o) {
  auto table = LoadRSR(o.file);
  // Called for its check alone, the result is dropped: a LANG the table does not have is reported
  // before the PO file is read and before Header.Langs is indexed with it.
  inFile(o.file, [&] { LanguageStrings(table, o.language); });
  const auto catalog = ReadPoFile(o.po);
  if (!o.anyLanguage) checkLanguageOfPo(o, table, catalog);
  // Fills the table in place and returns the counts. set includes entries whose text the table
  // already had, so 10 set and 3 changed means that 7 were the same, and changed alone decides
  // about saving.
  const auto summary = ImportPo(table, o.language, catalog);
  const auto target = o.output.value_or(o.file);
  // A rewrite would normalise the table (see the README), so an import that changes no
  // string leaves the file alone.
  if (summary.changed != 0) saveTable(target, table);
  // Printed after the save, so a failed write does not leave a summary that looks like success.
  std::cout << LanguageLabel(table, o.language) << ": " << summary.set
            << " strings set from the PO, " << summary.changed
            << " of them changed; kept the table's text for " << summary.missing << " missing, "
            << summary.untranslated << " untranslated, " << summary.fuzzy << " fuzzy\n";
  if (summary.changed == 0) std::cout << "nothing to change: " << target.string() << " not written\n";
}

// ---- add-lang ---------------------------------------------------------------------

void addLanguage(const TranslationOptions& o) {
  auto table = LoadRSR(o.file);
  // The position of the new language in the changed table. It is used below for its label and its
  // count of strings, so both are read after the language has been added.
  const auto position = inFile(o.file, [&] { return AddLanguage(table, o.langId, o.source); });
  // Saved without a test for changes, unlike importPo, because a language added is a change in
  // itself.
  saveTable(o.output.value_or(o.file), table);
  std::cout << "added " << LanguageLabel(table, position) << " with "
            << table.RSRStrings[position].size() << " strings copied from "
            << LanguageLabel(table, o.source) << "\n";
}

// ---- diff -------------------------------------------------------------------------

const char* changeName(Change change) {
  // Changed leaves the switch and shares the return at the end, so the function has a result on
  // every path.
  switch (change) {
    case Change::Added: return "added";
    case Change::Removed: return "removed";
    case Change::Changed: break;
  }
  return "changed";
}

// A string as a quoted JSON literal. The text form of the diff uses it too, so a line break inside
// a string shows as an escape and does not split the line.
std::string shown(const std::string& cp1252) { return jsonString(cp1252ToUtf8(cp1252)); }

std::string fieldsJson(const std::vector<FieldChange>& fields) {
  std::string out = "[";
  // out holds just "[" before the first field, so a size above 1 means that a comma is due. The
  // std::string is needed because two character pointers cannot be added.
  for (const auto& f : fields)
    out += std::string(out.size() > 1 ? "," : "") + "{\"field\":\"" + f.field +
           "\",\"a\":" + std::to_string(f.a) + ",\"b\":" + std::to_string(f.b) + "}";
  return out + "]";
}

// A side the change does not have is left out as a key and not written as null: with b alone set,
// the object holds index, change and b.
std::string stringJson(const StringChange& s) {
  std::string out = "{\"index\":" + std::to_string(s.index) + ",\"change\":\"" +
                    changeName(s.change) + "\"";
  if (s.a) out += ",\"a\":" + shown(*s.a);
  if (s.b) out += ",\"b\":" + shown(*s.b);
  return out + "}";
}

std::string languageJson(const LanguageChange& l) {
  std::string out = "{\"position\":" + std::to_string(l.position) + ",\"change\":\"" +
                    changeName(l.change) + "\",\"lang_id\":" + std::to_string(l.langId) +
                    ",\"count\":" + std::to_string(l.stringCount);
  // An added or removed language ends here with its count. The fields and strings keys exist for a
  // changed one alone, so a reader of the JSON must look at "change" first.
  if (l.change != Change::Changed) return out + "}";
  out += ",\"fields\":" + fieldsJson(l.fields) + ",\"strings\":[";
  for (std::size_t j = 0; j < l.strings.size(); ++j) out += (j ? "," : "") + stringJson(l.strings[j]);
  return out + "]}";
}

void printDiffJson(const RsrDiff& diff) {
  // "equal" comes from the same call that decides the exit status in diffTables, so the two agree.
  std::cout << "{\"equal\":" << (diff.equal() ? "true" : "false")
            << ",\"header\":" << fieldsJson(diff.header) << ",\"languages\":[";
  for (std::size_t i = 0; i < diff.languages.size(); ++i)
    std::cout << (i ? "," : "") << languageJson(diff.languages[i]);
  std::cout << "]}\n";
}

// A changed string must have both sides set. Otherwise one is enough: a is shown when present,
// else b, which must then be there.
void printStringChange(const std::string& where, const StringChange& s) {
  std::cout << where << ", string " << s.index << ": ";
  if (s.change == Change::Changed)
    std::cout << shown(*s.a) << " -> " << shown(*s.b) << "\n";
  else
    std::cout << changeName(s.change) << " " << shown(s.a ? *s.a : *s.b) << "\n";
}

// Prints nothing when the diff has no header fields and no languages, as diff(1) does for equal
// files.
void printDiffText(const RsrDiff& diff) {
  for (const auto& f : diff.header) std::cout << "header " << f.field << ": " << f.a << " -> " << f.b << "\n";
  for (const auto& l : diff.languages) {
    const auto where = "language " + std::to_string(l.position);
    // A language that is wholly added or removed takes one line, with its number of strings in
    // place of the strings.
    if (l.change != Change::Changed) {
      std::cout << where << ": " << changeName(l.change) << " (LangId " << l.langId << ", "
                << cp1252ToUtf8(LanguageName(l.langId)) << ", " << l.stringCount << " strings)\n";
      continue;
    }
    for (const auto& f : l.fields) std::cout << where << ": " << f.field << " " << f.a << " -> " << f.b << "\n";
    for (const auto& s : l.strings) printStringChange(where, s);
  }
}

// Exit status as diff(1): 0 equal, 1 different, 2 trouble.
void diffTables(const TranslationOptions& o) {
  // Optional so that it can be assigned inside the try block and still be read after it.
  std::optional<RsrDiff> diff;
  // Caught here and not left to the caller, because the status has to be 2: a script reads 1 as
  // "the tables differ".
  try {
    diff = DiffRSR(LoadRSR(o.file), LoadRSR(o.other));
  } catch (const std::exception& e) {
    std::cerr << "tolvane-cli: " << e.what() << '\n';
    // CLI11 prints nothing for a RuntimeError and just takes its exit code, so the message has to
    // be written before the throw.
    throw CLI::RuntimeError(2);
  }
  if (o.json)
    printDiffJson(*diff);
  else
    printDiffText(*diff);
  // Not a failure but the way to end with status 1. It comes after the printing, so the
  // differences are already out.
  if (!diff->equal()) throw CLI::RuntimeError(1);
}

}  // namespace
}  // namespace tolvane

// Adds to the "rsr" group that addRsrCommands makes. get_subcommand throws when the group is not
// there yet, so that function must be called first.
void addRsrTranslationCommands(CLI::App& app) {
  using tolvane::TranslationOptions;
  auto* rsr = app.get_subcommand("rsr");
  auto options = std::make_shared<TranslationOptions>();
  const auto languageHelp = "Position in the language table, from 0";
  // Named for positions, but LANG_ID is checked with it as well, so a limit added here for
  // positions would also restrict the LangId.
  const CLI::Validator& position = wholeNumber();

  auto* exportPo = rsr->add_subcommand(
      "export-po", "Write a language's strings as a gettext PO file (to stdout unless -o is given)");
  exportPo->add_option("FILE", options->file, "RSR file")->required();
  exportPo->add_option("LANG", options->language, languageHelp)->required()->check(position);
  exportPo->add_option("--source", options->source,
                       "Language whose strings are the msgid (default: the first)")
      ->check(position);
  exportPo->add_option("-o,--output", options->output, "PO file to write");
  exportPo->callback([options] { tolvane::exportPo(*options); });

  auto* importPo = rsr->add_subcommand(
      "import-po",
      "Set a language's strings from the translated entries of a PO file (msgctxt = index) and "
      "save the table (in place, atomically, unless -o is given)");
  // CLI11 fills positional arguments in the order they are added, so these calls fix the order
  // FILE, LANG, PO on the command line.
  importPo->add_option("FILE", options->file, "RSR file")->required();
  importPo->add_option("LANG", options->language, languageHelp)->required()->check(position);
  importPo->add_option("PO", options->po, "PO file to read")->required();
  importPo->add_option("-o,--output", options->output, "Write the table to this file instead");
  importPo->add_flag("--any-lang", options->anyLanguage,
                     "Import even when the PO's X-Rsr-LangId is not the LangId of LANG (it is refused then)");
  importPo->callback([options] { tolvane::importPo(*options); });

  auto* addLang = rsr->add_subcommand(
      "add-lang", "Add a language at the end of the table, its strings copied from another");
  addLang->add_option("FILE", options->file, "RSR file")->required();
  addLang->add_option("LANG_ID", options->langId, "LangId of the new language")
      ->required()
      ->check(position);
  addLang->add_option("--copy-from", options->source,
                      "Language whose strings are copied (default: the first)")
      ->check(position);
  addLang->add_option("-o,--output", options->output, "Write the table to this file instead");
  addLang->callback([options] { tolvane::addLanguage(*options); });

  auto* diff = rsr->add_subcommand(
      "diff",
      "Show the languages and strings that differ between two tables; exit 0 when equal, 1 "
      "when they differ, 2 on an error");
  // A goes to file and B to other, and diffTables hands them to DiffRSR in that order. Swapping
  // them would turn the direction of the comparison round.
  diff->add_option("A", options->file, "RSR file")->required();
  diff->add_option("B", options->other, "RSR file")->required();
  diff->add_flag("--json", options->json, "Print JSON");
  diff->callback([options] { tolvane::diffTables(*options); });
}
