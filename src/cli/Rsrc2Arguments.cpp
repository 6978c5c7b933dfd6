/*
 * Turns numbers typed as rsrc2 arguments into checked values. numberIn does the parsing and the
 * range check; animationOf builds on it, shifts the number to count from 0 and throws a usage
 * error where numberIn returns nothing.
 */
#include "cli/Rsrc2Arguments.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <string>

#include "rsrc2/Rsrc2Items.h"

namespace tolvane {

std::optional<std::uint32_t> numberIn(std::string_view text, std::uint32_t low, std::uint32_t high) {
  std::uint32_t value = 0;
  // Parsing stops at the first character that is no digit, so the end has to be compared too:
  // "12x" stops after 2 and is refused. 4294967296 does not fit and sets the error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size() ||
      value < low || value > high)
    return std::nullopt;
  return value;
}

int animationOf(std::string_view text) {
  // "3" gives 2, and "0" and "5" fall through to the error.
  if (const auto number = numberIn(text, 1, kRSRC2Animations)) return int(*number) - 1;
  throw CLI::ValidationError("ANIMATION", "\"" + std::string(text) + "\" is no animation: give a number from 1 to 4");
}

}  // namespace tolvane
