#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace tolvane {
class Error;
}

// What tolvane-cli says besides its results, all on stderr: each file it wrote, one line a
// file, and each item an export could not write. Results (lists, JSON, the PO text without
// -o, the sizes of replaced items) go to stdout.
namespace tolvane::cli {

// Set by -q/--quiet: the files written are not named.
bool& quiet();

// "wrote: PATH", or "wrote: PATH (NOTE)", unless quiet.
void reportWritten(const std::filesystem::path& file, std::string_view note = {});

// "skipped: <item>: <why>": an item an export did not write, and the error that says why;
// `item` names it where the error does not (a file that could not be written). Always said;
// the command then ends with status 1.
void reportSkipped(const Error& why, const std::string& item = {});

// A note on stderr that is not a failure: "left out: ...".
void reportLine(const std::string& line);

// A count for people, its digits grouped in threes: "4,988", "1,234,567".
std::string countText(std::uint64_t count);

}  // namespace tolvane::cli
