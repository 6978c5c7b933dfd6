// Linked into tolvane-cli-faults, the test build of tolvane-cli, and nowhere else.
// TOLVANE_FAULT="<step> <n>" fails the n-th step of that kind (create, write, mode, flush,
// close, rename) with the error a real failure of it gives; TOLVANE_FAULT_COUNTS=<file>
// receives, when the program ends, how many steps of each kind it took: one number a line,
// in the order of FileStep.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "StepFaults.h"

namespace {

using tolvane::FileStep;
using tolvane::testing::FaultPoint;
using tolvane::testing::StepFaults;

std::optional<FaultPoint> pointFromEnvironment() {
  const char* text = std::getenv("TOLVANE_FAULT");
  if (!text) return std::nullopt;
  std::istringstream in(text);
  std::string step;
  int occurrence = 0;
  in >> step >> occurrence;
  const auto kind = tolvane::testing::stepNamed(step);
  if (!kind || occurrence < 1) {
    std::cerr << "TOLVANE_FAULT must be \"<step> <n>\", not \"" << text << "\"\n";
    std::abort();
  }
  return FaultPoint{*kind, occurrence};
}

class FaultsFromEnvironment {
public:
  FaultsFromEnvironment() : faults_(makeFaults()), installed_(faults_) {}
  ~FaultsFromEnvironment() {
    const char* countsFile = std::getenv("TOLVANE_FAULT_COUNTS");
    if (!countsFile) return;
    std::ofstream out(countsFile);
    for (int step = 0; step < tolvane::kFileStepCount; ++step) out << faults_.count(FileStep(step)) << '\n';
  }

private:
  static StepFaults makeFaults() {
    const auto point = pointFromEnvironment();
    return point ? StepFaults(*point) : StepFaults();
  }

  StepFaults faults_;
  tolvane::ScopedFileFaults installed_;
};

const FaultsFromEnvironment installed;

}  // namespace
