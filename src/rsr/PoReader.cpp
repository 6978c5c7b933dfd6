#include "rsr/PoReader.h"

#include <gettext-po.h>

#include <csetjmp>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>

#include "base/Files.h"
#include "rsr/PoLocator.h"

namespace tolvane {
namespace {

constexpr std::string_view kDefaultDomain = "messages";
constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

// libgettextpo keeps the error handler of the read in progress in globals of its own, and
// its handler gets no user data: one read at a time, reporting to `collected`.
std::mutex libraryMutex;
std::vector<PoProblem>* collected = nullptr;
std::jmp_buf fatalExit;

void note(const char* fileName, std::size_t line, const char* text) {
  std::string_view message(text);
  while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
  collected->push_back({fileName && line != kNoLine ? line : 0, std::string(message)});
}

// A fatal error must not return into the library; it comes after the errors it sums up.
void onError(int severity, po_message_t, const char* fileName, std::size_t line, std::size_t, int,
             const char* text) {
  if (severity == PO_SEVERITY_WARNING) return;
  if (severity == PO_SEVERITY_ERROR || collected->empty()) note(fileName, line, text);
  if (severity == PO_SEVERITY_FATAL_ERROR) std::longjmp(fatalExit, 1);
}

// Two places of one problem (a duplicate entry and its first definition).
void onError2(int severity, po_message_t, const char* fileName1, std::size_t line1, std::size_t, int,
              const char* text1, po_message_t, const char* fileName2, std::size_t line2, std::size_t,
              int, const char* text2) {
  if (severity == PO_SEVERITY_WARNING) return;
  note(fileName1, line1, text1);
  if (fileName2 && line2 != 0 && line2 != kNoLine) note(fileName2, line2, text2);
  if (severity == PO_SEVERITY_FATAL_ERROR) std::longjmp(fatalExit, 1);
}

// No local here has a destructor, so a fatal error can jump back into this frame; the
// library's half-read file is then lost.
po_file_t readWithLibrary(const char* path) {
  static const po_xerror_handler handler = {onError, onError2};
  if (setjmp(fatalExit) != 0) return nullptr;
  return po_file_read(path, &handler);
}

using PoFile = std::unique_ptr<struct po_file, decltype(&po_file_free)>;
using PoIterator = std::unique_ptr<struct po_message_iterator, decltype(&po_message_iterator_free)>;

PoFile readLocked(const std::filesystem::path& path, const std::string& name) {
  std::vector<PoProblem> problems;
  std::lock_guard lock(libraryMutex);
  collected = &problems;
  PoFile file(readWithLibrary(path.c_str()), po_file_free);
  collected = nullptr;
  if (!problems.empty()) throw PoRefused(name, std::move(problems));
  if (!file) throw Error("Cannot read PO file \"" + name + "\"");
  return file;
}

void refuseOtherDomains(po_file_t file, const PoLayout& layout, const std::string& name) {
  for (auto domain = po_file_domains(file); *domain; ++domain) {
    if (*domain == kDefaultDomain) continue;
    std::vector<PoProblem> problems;
    for (const auto line : layout.domainLines)
      problems.push_back({line, "a domain directive: the strings of a language are one domain"});
    throw PoRefused(name, std::move(problems));
  }
}

PoEntry entryOf(po_message_t message, const PoEntryPlace& place) {
  PoEntry entry;
  if (const char* context = po_message_msgctxt(message)) entry.context = context;
  entry.id = po_message_msgid(message);
  entry.text = po_message_msgstr(message);
  entry.fuzzy = po_message_is_fuzzy(message) != 0;
  entry.plural = po_message_msgid_plural(message) != nullptr;
  entry.line = place.line;
  entry.textLine = place.textLine;
  entry.zeroLine = place.zeroLine;
  return entry;
}

}  // namespace

PoCatalog ReadPoFile(const std::filesystem::path& path) {
  PoCatalog catalog;
  catalog.name = path.string();
  // The library opens the file again by its name: both reads must see the same bytes.
  std::error_code unknown;  // readWholeFile below names what keeps the file from being read
  const auto status = std::filesystem::status(path, unknown);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
    throw Error("Cannot open file \"" + catalog.name + "\". It is not a regular file");
  const auto bytes = readWholeFile(path);
  const auto layout = LocatePoEntries(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const auto file = readLocked(path, catalog.name);
  refuseOtherDomains(file.get(), layout, catalog.name);

  PoIterator messages(po_message_iterator(file.get(), nullptr), po_message_iterator_free);
  std::size_t placed = 0;
  bool unplaced = false;
  for (po_message_t message; (message = po_next_message(messages.get())) != nullptr;) {
    if (po_message_is_obsolete(message)) continue;
    if (placed == layout.entries.size()) {
      unplaced = true;
      break;
    }
    const auto& place = layout.entries[placed++];
    if (!po_message_msgctxt(message) && *po_message_msgid(message) == '\0') {
      catalog.header = po_message_msgstr(message);
      catalog.headerLine = place.line;
      catalog.headerZeroLine = place.zeroLine;
    } else {
      catalog.entries.push_back(entryOf(message, place));
    }
  }
  if (unplaced || placed != layout.entries.size())
    throw Error("Cannot match the entries of \"" + catalog.name + "\" to their lines (" +
                std::to_string(layout.entries.size()) + " entries found in the text)");
  return catalog;
}

}  // namespace tolvane
