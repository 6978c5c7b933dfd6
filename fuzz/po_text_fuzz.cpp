// PO text: any bytes walk through the entry locator without harm; any table string (bytes
// without zero) comes back from its PO text unchanged, and written as an entry it is found
// as one entry with no zero character in it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "rsr/PoLocator.h"
#include "rsr/PoText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto lines = static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
  for (const auto& place : tolvane::LocatePoEntries(bytes).entries)
    if (place.line < 1 || place.line > lines || place.textLine > lines) std::abort();

  std::string string(bytes);
  std::replace(string.begin(), string.end(), '\0', '0');
  const auto text = tolvane::poTextOf(string);
  const auto back = tolvane::tableTextOf(text);
  if (!back.refusal.empty() || back.bytes != string) std::abort();

  std::string entry;
  tolvane::appendPoString(entry, "msgctxt", "0");
  tolvane::appendPoString(entry, "msgid", "x");
  tolvane::appendPoString(entry, "msgstr", text);
  const auto layout = tolvane::LocatePoEntries(entry);
  if (layout.entries.size() != 1 || layout.entries[0].zeroLine || layout.entries[0].textLine != 3)
    std::abort();
  return 0;
}
