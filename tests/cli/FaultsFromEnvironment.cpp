// Linked into tolvane-cli-faults, the test build of tolvane-cli, and nowhere else.
// TOLVANE_FAULT="<step> <n>" fails the n-th step of that kind (create, write, mode, flush,
// link, close, rename) with the error a real failure of it gives; TOLVANE_TEMPORARIES=named
// refuses every unnamed temporary file, as a file system without them does;
// TOLVANE_PAUSE="<step> <n>" stops the program just before that step, once it has made the
// file TOLVANE_PAUSED names, until a signal ends it; TOLVANE_FAULT_COUNTS=<file> receives,
// when the program ends, how many steps of each kind it took: one number a line, in the
// order of FileStep.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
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
using tolvane::testing::Temporaries;

std::optional<FaultPoint> pointFromEnvironment(const char* variable) {
  const char* text = std::getenv(variable);
  if (!text) return std::nullopt;
  std::istringstream in(text);
  std::string step;
  int occurrence = 0;
  in >> step >> occurrence;
  const auto kind = tolvane::testing::stepNamed(step);
  if (!kind || occurrence < 1) {
    std::cerr << variable << " must be \"<step> <n>\", not \"" << text << "\"\n";
    std::abort();
  }
  return FaultPoint{*kind, occurrence};
}

Temporaries temporariesFromEnvironment() {
  const char* text = std::getenv("TOLVANE_TEMPORARIES");
  return text && std::strcmp(text, "named") == 0 ? Temporaries::Named : Temporaries::AsTheSystemAllows;
}

// Tells the test that the program has reached the pause, and waits for the signal it sends.
[[noreturn]] void pauseForGood() {
  if (const char* marker = std::getenv("TOLVANE_PAUSED"))
    ::close(::open(marker, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  for (;;) ::pause();
}

class FaultsFromEnvironment : public tolvane::FileFaults {
public:
  FaultsFromEnvironment() : faults_(makeFaults()), pause_(pointFromEnvironment("TOLVANE_PAUSE")), installed_(*this) {}
  ~FaultsFromEnvironment() override {
    const char* countsFile = std::getenv("TOLVANE_FAULT_COUNTS");
    if (!countsFile) return;
    std::ofstream out(countsFile);
    for (int step = 0; step < tolvane::kFileStepCount; ++step) out << faults_.count(FileStep(step)) << '\n';
  }

  int failure(FileStep step) override {
    const int error = faults_.failure(step);
    if (pause_ && pause_->step == step && pause_->occurrence == faults_.count(step)) pauseForGood();
    return error;
  }

private:
  static StepFaults makeFaults() {
    const auto point = pointFromEnvironment("TOLVANE_FAULT");
    return point ? StepFaults(*point, temporariesFromEnvironment()) : StepFaults(temporariesFromEnvironment());
  }

  StepFaults faults_;
  std::optional<FaultPoint> pause_;
  tolvane::ScopedFileFaults installed_;
};

FaultsFromEnvironment installed;

}  // namespace
