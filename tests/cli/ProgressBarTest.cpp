/*
 * Checks the exact text a progress bar draws, by giving it a temporary file as its output and
 * reading that file back once the bar has been destroyed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/ProgressBar.h"

namespace {

// What the bar drew into a temporary file.
std::string drawn(std::FILE* out) {
  std::fflush(out);
  std::rewind(out);
  std::string text;
  // c is an int so that a byte of 0xFF is not taken for EOF.
  for (int c; (c = std::fgetc(out)) != EOF;) text += static_cast<char>(c);
  return text;
}

TEST(ProgressBar, StepsPastTheCountedTotalKeepTheBarFull) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    ProgressBar bar("Packing", 2, out, true);
    for (int i = 0; i < 5; ++i) bar.step();  // three files more than were counted
  }
  // Five steps draw twice: those past the total add nothing. 1 of 2 fills 20 of the 40 places.
  const std::string full = "\rPacking [" + std::string(40, '#') + "] 2/2";
  EXPECT_EQ(drawn(out), "\rPacking [" + std::string(20, '#') + std::string(20, ' ') + "] 1/2" + full + "\n");
  std::fclose(out);
}

TEST(ProgressBar, ANothingToDoBarIsFullAndAHiddenOneDrawsNothing) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  {
    ProgressBar empty("Extracting", 0, out, true);
    empty.step();
    ProgressBar hidden("Packing", 3, out, false);
    for (int i = 0; i < 4; ++i) hidden.step();
  }
  EXPECT_EQ(drawn(out), "\rExtracting [" + std::string(40, '#') + "] 0/0\n");
  std::fclose(out);
}

}  // namespace
