/*
 * Flattens a planned folder tree into one list of steps and holds the folders open while those
 * steps run. Each folder gets a slot, the same index in lastUse, watched and open_. OpenFolders
 * compares lastUse with each finished step to know when to drop a reader.
 */
#include "container/PackSteps.h"

namespace tolvane {
namespace {

void addSteps(const PlannedFolder& planned, std::size_t slot, PackSteps& out) {
  for (const auto& sub : planned.folders) {
    const std::size_t subSlot = out.lastUse.size();
    out.steps.push_back({&sub.listed, nullptr, subSlot, slot});
    out.lastUse.push_back(out.steps.size() - 1);
    out.watched.push_back(sub.watched);
    // Later steps overwrite this. A root with an empty subfolder and two files has steps 0 to 2:
    // lastUse[0] ends as 2, lastUse[1] as 0.
    out.lastUse[slot] = out.steps.size() - 1;
    addSteps(sub, subSlot, out);
  }
  for (const auto& file : planned.files) {
    out.steps.push_back({&file.listed, &file, slot, slot});
    out.lastUse[slot] = out.steps.size() - 1;
  }
}

}  // namespace

PackSteps packSteps(const PlannedFolder& root) {
  PackSteps out;
  out.lastUse.push_back(0);
  out.watched.push_back(root.watched);
  addSteps(root, 0, out);
  return out;
}

OpenFolders::OpenFolders(const PackSteps& steps, const FolderReader& packed)
    : steps_(steps), open_(steps.lastUse.size()) {
  // Owns nothing, so resetting slot 0 leaves `packed` alive.
  open_[0] = std::shared_ptr<const FolderReader>(std::shared_ptr<void>(), &packed);  // the plan keeps it
}

void OpenFolders::put(std::size_t slot, FolderReader folder) {
  open_[slot] = std::make_shared<const FolderReader>(std::move(folder));
}

void OpenFolders::done(std::size_t index) {
  const auto& step = steps_.steps[index];
  for (const std::size_t slot : {step.folder, step.parent})
    if (steps_.lastUse[slot] == index) open_[slot].reset();
}

}  // namespace tolvane
