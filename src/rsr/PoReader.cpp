#include "rsr/PoReader.h"

#include <gettext-po.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string_view>

#include "base/Files.h"
#include "base/SharedLibrary.h"
#include "rsr/PoLocator.h"

namespace tolvane {
namespace {

// The functions of libgettextpo the reader calls.
struct Libgettextpo {
  SharedLibrary library{TOLVANE_LIBGETTEXTPO, "Reading PO files"};
  TOLVANE_LIBRARY_FUNCTION(library, po_file_domains);
  TOLVANE_LIBRARY_FUNCTION(library, po_file_free);
  TOLVANE_LIBRARY_FUNCTION(library, po_file_read);
  TOLVANE_LIBRARY_FUNCTION(library, po_message_is_fuzzy);
  TOLVANE_LIBRARY_FUNCTION(library, po_message_is_obsolete);
  TOLVANE_LIBRARY_FUNCTION(library, po_message_iterator);
  TOLVANE_LIBRARY_FUNCTION(library, po_message_iterator_free);
  TOLVANE_LIBRARY_FUNCTION(library, po_message_msgctxt);
  TOLVANE_LIBRARY_FUNCTION(library, po_message_msgid);
  TOLVANE_LIBRARY_FUNCTION(library, po_message_msgid_plural);
  TOLVANE_LIBRARY_FUNCTION(library, po_message_msgstr);
  TOLVANE_LIBRARY_FUNCTION(library, po_next_message);
};

const Libgettextpo& libgettextpo() {
  static const Libgettextpo functions;
  return functions;
}

constexpr std::string_view kDefaultDomain = "messages";
constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

// libgettextpo keeps the error handler of the read in progress in globals of its own, and
// its handler gets no user data: one read at a time, reporting to `collected`.
std::mutex libraryMutex;

// What the handler saw. It runs inside the library's C frames, so nothing may leave it by
// an exception or a jump: it records, returns, and the caller throws after the library has
// finished and freed what it holds.
struct Reports {
  std::vector<PoProblem> problems;
  bool lost = false;  // a report that could not be recorded (no memory)
};
Reports* collected = nullptr;

void note(const char* fileName, std::size_t line, const char* text) noexcept {
  try {
    std::string_view message(text ? text : "");
    while (!message.empty() && message.back() == '\n') message.remove_suffix(1);
    collected->problems.push_back({fileName && line != kNoLine ? line : 0, std::string(message)});
  } catch (...) {
    collected->lost = true;
  }
}

// Warnings are the library's advice to its own command-line users; errors and fatal errors
// refuse the file. A fatal error returns too: the library reads from memory here, where its
// fatal reports (a failed read, a failed conversion) end its reading, and returning lets it
// close and free what it had read.
void onError(int severity, po_message_t, const char* fileName, std::size_t line, std::size_t, int,
             const char* text) noexcept {
  if (severity != PO_SEVERITY_WARNING) note(fileName, line, text);
}

// Two places of one problem (a duplicate entry and its first definition).
void onError2(int severity, po_message_t, const char* fileName1, std::size_t line1, std::size_t, int,
              const char* text1, po_message_t, const char* fileName2, std::size_t line2, std::size_t,
              int, const char* text2) noexcept {
  if (severity == PO_SEVERITY_WARNING) return;
  note(fileName1, line1, text1);
  if (fileName2 && line2 != 0 && line2 != kNoLine) note(fileName2, line2, text2);
}

// The library reads a file by its name only. It is handed the bytes already read (and
// located) through a file in memory, so that both reads see the same bytes and the library
// never opens the user's file, which may have changed or be something else by now.
class MemoryFile {
public:
  MemoryFile(std::span<const std::uint8_t> bytes, const std::string& name)
      : fd_(::memfd_create("po", MFD_CLOEXEC)) {
    if (fd_.get() < 0 || !writeAll(bytes)) {
      const int error = errno;  // before the text's allocations
      throw FileFailure(name, "Cannot read PO file \"" + name + "\": " + std::strerror(error));
    }
  }
  std::string path() const { return procPath(fd_.get()); }

private:
  bool writeAll(std::span<const std::uint8_t> bytes) const {
    while (!bytes.empty()) {
      const ssize_t put = ::write(fd_.get(), bytes.data(), bytes.size());
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return false;
      bytes = bytes.subspan(static_cast<std::size_t>(put));
    }
    return true;
  }

  FileDescriptor fd_;
};

using PoFile = std::unique_ptr<struct po_file, decltype(&po_file_free)>;
using PoIterator = std::unique_ptr<struct po_message_iterator, decltype(&po_message_iterator_free)>;

PoFile readLocked(const MemoryFile& bytes, const std::string& name) {
  static const po_xerror_handler handler = {onError, onError2};
  Reports reports;
  PoFile file(nullptr, libgettextpo().po_file_free);
  {
    std::lock_guard lock(libraryMutex);
    collected = &reports;
    file.reset(libgettextpo().po_file_read(bytes.path().c_str(), &handler));
    collected = nullptr;
  }
  if (reports.lost) throw std::bad_alloc();
  if (!reports.problems.empty()) throw PoRefused(name, std::move(reports.problems));
  if (!file) throw FileFailure(name, "Cannot read PO file \"" + name + "\"");
  return file;
}

void refuseOtherDomains(po_file_t file, const PoLayout& layout, const std::string& name) {
  for (auto domain = libgettextpo().po_file_domains(file); *domain; ++domain) {
    if (*domain == kDefaultDomain) continue;
    std::vector<PoProblem> problems;
    for (const auto line : layout.domainLines)
      problems.push_back({line, "a domain directive: the strings of a language are one domain"});
    throw PoRefused(name, std::move(problems));
  }
}

PoEntry entryOf(po_message_t message, const PoEntryPlace& place) {
  const auto& po = libgettextpo();
  PoEntry entry;
  if (const char* context = po.po_message_msgctxt(message)) entry.context = context;
  entry.id = po.po_message_msgid(message);
  entry.text = po.po_message_msgstr(message);
  entry.fuzzy = po.po_message_is_fuzzy(message) != 0;
  entry.plural = po.po_message_msgid_plural(message) != nullptr;
  entry.line = place.line;
  entry.textLine = place.textLine;
  entry.zeroLine = place.zeroLine;
  return entry;
}

}  // namespace

PoCatalog ReadPoFile(const std::filesystem::path& path) {
  const auto& po = libgettextpo();
  PoCatalog catalog;
  catalog.name = path.string();
  const auto bytes = readWholeFile(path);
  const auto layout = LocatePoEntries(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  const auto file = readLocked(MemoryFile(bytes, catalog.name), catalog.name);
  refuseOtherDomains(file.get(), layout, catalog.name);

  PoIterator messages(po.po_message_iterator(file.get(), nullptr), po.po_message_iterator_free);
  std::size_t placed = 0;
  bool unplaced = false;
  for (po_message_t message; (message = po.po_next_message(messages.get())) != nullptr;) {
    if (po.po_message_is_obsolete(message)) continue;
    if (placed == layout.entries.size()) {
      unplaced = true;
      break;
    }
    const auto& place = layout.entries[placed++];
    if (!po.po_message_msgctxt(message) && *po.po_message_msgid(message) == '\0') {
      catalog.header = po.po_message_msgstr(message);
      catalog.headerLine = place.line;
      catalog.headerZeroLine = place.zeroLine;
    } else {
      catalog.entries.push_back(entryOf(message, place));
    }
  }
  if (unplaced || placed != layout.entries.size())
    throw FileFailure(catalog.name, "Cannot match the entries of \"" + catalog.name + "\" to their lines (" +
                std::to_string(layout.entries.size()) + " entries found in the text)");
  return catalog;
}

}  // namespace tolvane
