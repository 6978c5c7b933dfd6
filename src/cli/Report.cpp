/*
 * Words the notices of the commands and sends them through ProgressBar::printLine. A set quiet()
 * silences the "wrote:" lines alone; skipped items and other notes are still said.
 */
#include "cli/Report.h"

#include "base/Errors.h"
#include "cli/ProgressBar.h"

namespace tolvane::cli {

bool& quiet() {
  static bool quiet = false;
  return quiet;
}

void reportWritten(const std::filesystem::path& file, std::string_view note) {
  if (quiet()) return;
  reportLine("wrote: " + file.string() + (note.empty() ? "" : " (" + std::string(note) + ")"));
}

void reportSkipped(const Error& why, const std::string& item) {
  reportLine("skipped: " + (item.empty() ? "" : item + ": ") + why.what());
}

void reportLine(const std::string& line) { ProgressBar::printLine(line); }

std::string countText(std::uint64_t count) {
  std::string digits = std::to_string(count);
  // Works from the right, so the positions still to come stay valid: 1234567 gets a comma at 4,
  // then at 1, and 123 gets none.
  for (auto at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace tolvane::cli
