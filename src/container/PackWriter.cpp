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

}  // namespace

void writeContainer(const PackPlan& plan, FileSink& sink, const PackProgress& progress) {
  sink.reserve(plan.totalSize());
  sink.write(plan.directory.bytes());
  const auto steps = packSteps(plan.root);
  PackReadAhead ahead(steps, plan.folder);
  GatheredWrites out(sink);
  for (std::size_t i = 0; i < steps.steps.size(); ++i) {
    const auto& step = steps.steps[i];
    auto prepared = ahead.take(i);
    if (step.file && progress) progress(step.file->name);
    if (!prepared) prepared = ahead.prepareAgain(i);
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
    // Taken from what its listing found, and still that: nothing changed it meanwhile.
    ahead.folder(step.file ? step.folder : step.parent)->requireAsListed(*step.listed);
    ahead.done(i);
  }
  out.flush();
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
