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
    case FileStep::Create: return "create";
    case FileStep::Write: return "write";
    case FileStep::Mode: return "mode";
    case FileStep::Flush: return "flush";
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
// that refuses.
inline int realisticError(FileStep step) {
  switch (step) {
    case FileStep::Create: return EACCES;
    case FileStep::Write: return ENOSPC;
    case FileStep::Mode: return EPERM;
    case FileStep::Flush: return EIO;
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

// Counts every step; fails the one at `point`, when given, with its realistic error.
class StepFaults : public FileFaults {
public:
  StepFaults() = default;
  explicit StepFaults(FaultPoint point) : point_(point) {}

  int failure(FileStep step) override {
    const int seen = ++counts_[static_cast<std::size_t>(step)];
    if (!point_ || point_->step != step || point_->occurrence != seen) return 0;
    fired_ = true;
    return realisticError(step);
  }
  int count(FileStep step) const { return counts_[static_cast<std::size_t>(step)]; }
  bool fired() const { return fired_; }

private:
  std::optional<FaultPoint> point_;
  std::array<int, kFileStepCount> counts_{};
  bool fired_ = false;
};

// Every step a run took, from its counts.
inline std::vector<FaultPoint> everyPoint(const std::array<int, kFileStepCount>& counts) {
  std::vector<FaultPoint> points;
  for (int step = 0; step < kFileStepCount; ++step)
    for (int n = 1; n <= counts[static_cast<std::size_t>(step)]; ++n) points.push_back({FileStep(step), n});
  return points;
}

inline std::vector<FaultPoint> everyPoint(const StepFaults& counted) {
  std::array<int, kFileStepCount> counts{};
  for (int step = 0; step < kFileStepCount; ++step) counts[static_cast<std::size_t>(step)] = counted.count(FileStep(step));
  return everyPoint(counts);
}

}  // namespace tolvane::testing
