#include "container/PackWriter.h"

#include <algorithm>

#include "container/ContainerFormat.h"
#include "container/PackReadAhead.h"
#include "container/PackSteps.h"

namespace tolvane {
namespace {

// Small files' bytes, kept as they were read, written together in large writes.
class GatheredWrites {
public:
  explicit GatheredWrites(FileSink& sink) : sink_(sink) {}

  void write(PreparedStep prepared) {
    if (held_ + prepared.length > kPiece) flush();
    held_ += prepared.length;
    pieces_.push_back(prepared.bytes());
    steps_.push_back(std::move(prepared));
  }
  void zeros(std::size_t count) {
    held_ += count;
    pieces_.push_back(std::span(kZeros).first(count));
  }
  void flush() {
    if (!pieces_.empty()) sink_.write(pieces_);
    pieces_.clear();
    steps_.clear();
    held_ = 0;
  }

private:
  static constexpr std::size_t kPiece = std::size_t{1} << 20;
  static constexpr std::uint8_t kZeros[3] = {};  // the most padding a file takes
  FileSink& sink_;
  std::vector<std::span<const std::uint8_t>> pieces_;
  std::vector<PreparedStep> steps_;  // what pieces_ points into
  std::size_t held_ = 0;
};

// Steps written whose names are looked at again together, after the watch took in what
// changed since the listing: one system call for a run of files instead of a look-up by name
// each. A step is looked at after its bytes were taken, as late as its run ends, so that any
// change made before they were taken is seen; a folder's step ends the run, so that a folder
// that changed is reported before any of its files is announced.
class LaterChecks {
public:
  LaterChecks(const PackPlan& plan, const PackSteps& steps, PackReadAhead& ahead)
      : watch_(*plan.watch), steps_(steps), ahead_(ahead) {}

  void add(std::size_t index) {
    pending_.push_back(index);
    if (pending_.size() == kRun || !steps_.steps[index].file) run();
  }
  // Each pending step, in order, still what its listing found; then its folders may close.
  void run() {
    watch_.catchUp();
    for (const std::size_t index : pending_) {
      const auto& step = steps_.steps[index];
      const auto holder = step.file ? step.folder : step.parent;
      if (!watch_.unchanged(steps_.watched[holder], *step.listed)) ahead_.folder(holder)->requireAsListed(*step.listed);
      ahead_.done(index);
    }
    pending_.clear();
  }

private:
  static constexpr std::size_t kRun = 64;
  FolderWatch& watch_;
  const PackSteps& steps_;
  PackReadAhead& ahead_;
  std::vector<std::size_t> pending_;
};

}  // namespace

void writeContainer(const PackPlan& plan, FileSink& sink, const PackProgress& progress) {
  sink.reserve(plan.totalSize());
  sink.write(plan.directory.bytes());
  const auto steps = packSteps(plan.root);
  PackReadAhead ahead(steps, plan.folder);
  GatheredWrites out(sink);
  LaterChecks checks(plan, steps, ahead);
  for (std::size_t i = 0; i < steps.steps.size(); ++i) {
    const auto& step = steps.steps[i];
    auto prepared = ahead.take(i);
    if (step.file && progress) progress(step.file->name);
    if (!prepared) {
      checks.run();  // a change to an earlier step is reported before what this one fails with
      prepared = ahead.prepareAgain(i);
    }
    if (step.file) {
      const auto size = step.listed->size;
      if (prepared->file) {
        out.flush();
        sink.copy(*prepared->file, 0, size);
      } else {
        out.write(std::move(*prepared));
      }
      out.zeros(static_cast<std::size_t>(paddedLength(size) - size));
    }
    checks.add(i);  // taken from what its listing found: still that, nothing changed it meanwhile
  }
  out.flush();
  checks.run();
}

void saveContainer(const PackPlan& plan, const std::filesystem::path& target, const PackProgress& progress) {
  replaceFile(target, [&](FileSink& sink) { writeContainer(plan, sink, progress); });
}

void checkPackedFiles(const PackPlan& plan, const PackProgress& progress) {
  const auto steps = packSteps(plan.root);
  OpenFolders folders(steps, plan.folder);
  for (std::size_t i = 0; i < steps.steps.size(); ++i) {
    const auto& step = steps.steps[i];
    if (step.file) {
      if (progress) progress(step.file->name);
      folders.at(step.folder)->file(*step.listed);
    } else {
      folders.put(step.folder, folders.at(step.parent)->subfolder(*step.listed));
    }
    folders.done(i);
  }
}

}  // namespace tolvane
