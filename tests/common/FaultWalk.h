#pragma once

#include <gtest/gtest.h>

#include <functional>

#include "StepFaults.h"

namespace tolvane::testing {

// Runs `save` once, counting the steps of writing files it takes, and then once for each of
// them with that step failed; all of it with unnamed temporary files and again with named
// ones. `prepare` comes before every run; `check` after every failed one, with the point
// that failed.
inline void walkFaults(const std::function<void()>& prepare, const std::function<void()>& save,
                       const std::function<void(const FaultPoint&)>& check) {
  for (const auto temporaries : {Temporaries::AsTheSystemAllows, Temporaries::Named}) {
    SCOPED_TRACE(temporariesName(temporaries));
    prepare();
    StepFaults counted(temporaries);
    {
      const ScopedFileFaults installed(counted);
      save();
    }
    ASSERT_EQ(counted.count(FileStep::Rename), 1) << "the save replaced no file";
    for (const auto& point : everyPoint(counted)) {
      SCOPED_TRACE(point.name());
      prepare();
      StepFaults faults(point, temporaries);
      {
        const ScopedFileFaults installed(faults);
        save();
      }
      EXPECT_TRUE(faults.fired());
      check(point);
    }
  }
}

// Whether a failure at this step is one of making or putting the file in place, as opposed
// to one while its bytes are written.
inline bool failsToCreate(FileStep step) {
  return step == FileStep::Create || step == FileStep::Mode || step == FileStep::Link ||
         step == FileStep::Rename;
}

}  // namespace tolvane::testing
