#pragma once

// The exit status of tolvane-cli.
namespace tolvane::cli {

inline constexpr int kExitDone = 0;
inline constexpr int kExitFailed = 1;  // the work failed, or an item of it was skipped
inline constexpr int kExitUsage = 2;   // the command line is not one the program takes

// The end of --help, and of the manual page made from it.
inline constexpr const char* kExitStatusHelp =
    "Exit status:\n"
    "  0  done\n"
    "  1  the work failed: a file could not be read, written or taken, or an export skipped an item\n"
    "  2  a usage error: an unknown command or option, a missing argument, a value not taken\n"
    "  rsr diff, as diff(1): 0 the tables are equal, 1 they differ, 2 they could not be compared\n"
    "\n"
    "Every file written is named on stderr (\"wrote: FILE\"), unless -q; every item an export\n"
    "skips is named on stderr with its reason (\"skipped: ITEM: REASON\").\n";

}  // namespace tolvane::cli
