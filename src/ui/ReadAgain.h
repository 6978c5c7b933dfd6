#pragma once

#include <exception>
#include <string>

#include "base/Errors.h"

// After a failed save a page reads its file again, so that it holds and shows what is on
// disk and no later save carries the failed change along. `readAgain` does that; should it
// fail too, both failures are told together.
template <class ReadAgain>
void readAgainAfter(const std::exception& saveFailure, ReadAgain readAgain) {
  try {
    readAgain();
  } catch (const std::exception& readFailure) {
    throw tolvane::Error(std::string(saveFailure.what()) + "\n" + readFailure.what());
  }
}
