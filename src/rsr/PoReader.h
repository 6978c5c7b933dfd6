#pragma once

#include <filesystem>

#include "rsr/PoCatalog.h"

namespace tolvane {

// Reads a gettext PO file (a regular file) through libgettextpo. Throws Error when it
// cannot be read, and PoRefused with every error the library reports, each with its line,
// or with the lines of domain directives other than the default domain.
PoCatalog ReadPoFile(const std::filesystem::path& path);

}  // namespace tolvane
