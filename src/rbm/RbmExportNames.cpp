/*
 * Turns an image's position into its export name and such a name back into a number. Positions
 * count from 0 and names from 1, so the number read back is one more than the position.
 */
#include "rbm/RbmExportNames.h"

#include <algorithm>
#include <limits>
#include <string>

#include "base/DerivedNames.h"
#include "base/PictureLoader.h"

namespace tolvane {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::uint64_t saturatedNumber(std::string_view digits) {
  constexpr auto kMax = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t number = 0;
  for (const char c : digits) {
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tested before multiplying, since number * 10 + digit fits in 64 bits only up to this bound.
    if (number > (kMax - digit) / 10) return kMax;
    number = number * 10 + digit;
  }
  return number;
}

}  // namespace

std::filesystem::path rbmExportName(const std::filesystem::path& archive, std::size_t k) {
  return withSuffix(archive, std::to_string(k + 1) + ".BMP");
}

std::optional<std::uint64_t> rbmImageNumberOfName(const std::filesystem::path& archive, std::string_view name) {
  const auto suffix = suffixOf(archive, name);
  if (!suffix) return std::nullopt;
  const auto dot = suffix->rfind('.');
  if (dot == std::string::npos || !isPictureExtension(std::string_view(*suffix).substr(dot))) return std::nullopt;
  const auto digits = std::string_view(*suffix).substr(0, dot);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), isDigit)) return std::nullopt;
  // Refusing "03" leaves each image a single spelling of its number, while a lone "0" still
  // passes.
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  return saturatedNumber(digits);
}

}  // namespace tolvane
