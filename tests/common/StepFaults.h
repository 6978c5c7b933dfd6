#pragma once

#include <cerrno>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/FileFaults.h"

// Fault injection into the file layer: count the steps of a save, then fail each of them in
// turn.
namespace tolvane::testing {

inline const char* stepName(FileStep step) {
  switch (step) {
    case FileStep::Unnamed: return "unnamed";
    case FileStep::Create: return "create";
    case FileStep::Write: return "write";
    case FileStep::Mode: return "mode";
    case FileStep::Flush: return "flush";
    case FileStep::Link: return "link";
    case FileStep::Close: return "close";
    case FileStep::Rename: return "rename";
  }
  return "?";
}

inline std::optional<FileStep> stepNamed(const std::string& name) {
  for (int i = 0; i < kFileStepCount; ++i)
    if (name == stepName(FileStep(i))) return FileStep(i);
  return std::nullopt;
}

// What the system says when the step fails for real: a full disk, a lost device, a folder
// that refuses; for Unnamed, a file system without unnamed temporary files.
inline int realisticError(FileStep step) {
  switch (step) {
    case FileStep::Unnamed: return EOPNOTSUPP;
    case FileStep::Create: return EACCES;
    case FileStep::Write: return ENOSPC;
    case FileStep::Mode: return EPERM;
    case FileStep::Flush: return EIO;
    case FileStep::Link: return EMLINK;
    case FileStep::Close: return EDQUOT;
    case FileStep::Rename: return EXDEV;
  }
  return EIO;
}

// The `occurrence`-th (from 1) step of its kind.
struct FaultPoint {
  FileStep step;
  int occurrence;
  std::string name() const { return std::string(stepName(step)) + " " + std::to_string(occurrence); }
};

// How the temporary files are made: unnamed where the file system allows (as on the test
// machines), or named, as a file system without unnamed ones makes them.
enum class Temporaries { AsTheSystemAllows, Named };

// Counts every step; fails the one at `point`, when given, with its realistic error. With
// Temporaries::Named every request for an unnamed temporary file is refused as such a file
// system refuses it.
class StepFaults : public FileFaults {
public:
  explicit StepFaults(Temporaries temporaries = Temporaries::AsTheSystemAllows) : temporaries_(temporaries) {}
  explicit StepFaults(FaultPoint point, Temporaries temporaries = Temporaries::AsTheSystemAllows)
      : point_(point), temporaries_(temporaries) {}

  int failure(FileStep step) override {
    const int seen = ++counts_[static_cast<std::size_t>(step)];
    if (step == FileStep::Unnamed && temporaries_ == Temporaries::Named) return EOPNOTSUPP;
    if (!point_ || point_->step != step || point_->occurrence != seen) return 0;
    fired_ = true;
    return realisticError(step);
  }
  int count(FileStep step) const { return counts_[static_cast<std::size_t>(step)]; }
  bool fired() const { return fired_; }

private:
  std::optional<FaultPoint> point_;
  Temporaries temporaries_;
  std::array<int, kFileStepCount> counts_{};
  bool fired_ = false;
};

// Every step a run took, from its counts, but the requests for unnamed temporary files:
// their refusal is no failure but the other way of making the temporary file.
inline std::vector<FaultPoint> everyPoint(const std::array<int, kFileStepCount>& counts) {
  std::vector<FaultPoint> points;
  for (int step = 0; step < kFileStepCount; ++step)
    if (FileStep(step) != FileStep::Unnamed)
      for (int n = 1; n <= counts[static_cast<std::size_t>(step)]; ++n) points.push_back({FileStep(step), n});
  return points;
}

inline std::vector<FaultPoint> everyPoint(const StepFaults& counted) {
  std::array<int, kFileStepCount> counts{};
  for (int step = 0; step < kFileStepCount; ++step) counts[static_cast<std::size_t>(step)] = counted.count(FileStep(step));
  return everyPoint(counts);
}

inline const char* temporariesName(Temporaries temporaries) {
  return temporaries == Temporaries::Named ? "named temporary files" : "unnamed temporary files";
}

}  // namespace tolvane::testing
