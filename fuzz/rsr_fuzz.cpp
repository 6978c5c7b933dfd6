// RSR string tables: any image either reads or fails with a ReadError; what reads must
// survive a write and a second read unchanged, and a second write must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>

#include "base/Errors.h"
#include "rsr/RsrFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<tolvane::RSRTable> table;
  try {
    table = tolvane::ReadRSR(std::span(data, size));
  } catch (const tolvane::ReadError&) {
    return 0;
  }
  if (!table) return 0;

  const auto image = tolvane::WriteRSR(*table);
  const auto again = tolvane::ReadRSR(image);
  if (!again || again->RSRStrings != table->RSRStrings) std::abort();
  const auto& before = table->Header;
  const auto& after = again->Header;
  if (after.Version != before.Version || after.Opaque != before.Opaque ||
      after.LangCount != before.LangCount)
    std::abort();
  for (std::size_t i = 0; i < before.Langs.size(); ++i) {
    if (after.Langs[i].Opaque1 != before.Langs[i].Opaque1 ||
        after.Langs[i].Opaque2 != before.Langs[i].Opaque2 ||
        after.Langs[i].LangId != before.Langs[i].LangId)
      std::abort();
  }
  if (tolvane::WriteRSR(*again) != image) std::abort();
  return 0;
}
