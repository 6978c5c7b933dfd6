#pragma once

#include <cstdint>
#include <string_view>

namespace tolvane {

// The ISO 639-1 code of the language that a LangId names ("fr" for LangId 3, Français);
// empty for the LangIds whose row of LanguageNames is no language (7, 16, 18, 20) and for
// those outside the table.
std::string_view LanguageCode(std::uint32_t langId);

}  // namespace tolvane
