/*
 * Loads the C library at run time to check that a function is found under the name a macro expands
 * to, and that a library or function that cannot be had is reported together with the purpose its
 * caller gave. The failures are caught as Error and compared by their text.
 */
#include "base/SharedLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/Errors.h"

// A header's versioned alias, as gettext-po.h has them (po_file_read for po_file_read_v3).
#define tolvane_measure strlen

namespace tolvane {
namespace {

std::string failureOf(void (*open)()) {
  try {
    open();
  } catch (const Error& error) {
    return error.what();
  }
  ADD_FAILURE() << "nothing thrown";
  return {};
}

TEST(SharedLibraryTest, TakesTheFunctionThatTheHeadersNameStandsFor) {
  struct Functions {
    SharedLibrary library{"libc.so.6", "Measuring"};
    TOLVANE_LIBRARY_FUNCTION(library, tolvane_measure);
  } functions;
  // The preprocessor turns this member name into strlen as well, so it meets the name that the
  // macro above declared.
  EXPECT_EQ(functions.tolvane_measure("seven 7"), 7u);
}

TEST(SharedLibraryTest, SaysWhatNeedsALibraryOrFunctionThatIsMissing) {
  const auto absentLibrary = failureOf([] { SharedLibrary("libtolvane-absent.so.1", "Reading things"); });
  // Searching backwards from position 0 can match only at the start, so the rest of the loader's
  // message is left open.
  EXPECT_EQ(absentLibrary.rfind("Reading things needs libtolvane-absent.so.1, which could not be loaded: "
                                "libtolvane-absent.so.1: cannot open shared object file",
                                0),
            0u)
      << absentLibrary;

  const auto absentFunction =
      failureOf([] { SharedLibrary("libc.so.6", "Reading things").function<void()>("tolvane_absent"); });
  EXPECT_EQ(absentFunction.rfind("Reading things needs libc.so.6 with the function tolvane_absent: ", 0), 0u)
      << absentFunction;
}

}  // namespace
}  // namespace tolvane
