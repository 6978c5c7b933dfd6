/*
 * Plans putting a file into a container or removing an entry from it, and writes the result to an
 * output file. Both edits take the same path: read the graph, note its layout, edit the graph,
 * then turn it into pieces in the layout it had or by rewriting in place.
 */
#include "container/ContainerChange.h"

#include <optional>

#include "base/Errors.h"
#include "container/BuilderLayout.h"
#include "container/ContainerEdit.h"
#include "container/ContainerGraph.h"
#include "container/InPlaceLayout.h"

namespace tolvane {
namespace {

void requireStorable(std::uint64_t size) {
  if (size > kMaxAddressableFileSize)
    throw EditRefused("too large for a container (" + std::to_string(size) + " bytes, at most " +
                      std::to_string(kMaxAddressableFileSize) + ")");
}

// Refusals name `path` where they name no part of it.
template <class Edit>
PlannedChange plan(const ByteSource& old, std::string_view path, const ByteSource* fresh, Edit edit) {
  auto graph = readContainerGraph(old);
  // Asked before the edit, since it compares the graph with the old container's bytes.
  const bool builder = hasBuilderLayout(graph, old);
  return inItem(std::string(path), [&]() -> PlannedChange {
    edit(graph);
    if (builder) return {rebuiltContainer(graph, old, fresh), ChangeLayout::Builder};
    return {rewrittenInPlace(graph, old, fresh), ChangeLayout::InPlace};
  });
}

}  // namespace

PlannedChange planPut(const ByteSource& old, std::string_view path, const ByteSource& fresh) {
  // Keeps the cast to 32 bits below from cutting the size.
  requireStorable(fresh.size());
  return plan(old, path, &fresh, [&](ContainerGraph& graph) {
    putFile(graph, path, static_cast<std::uint32_t>(fresh.size()));
  });
}

PlannedChange planRemove(const ByteSource& old, std::string_view path, bool recursive) {
  return plan(old, path, nullptr, [&](ContainerGraph& graph) { removeEntry(graph, path, recursive); });
}

ChangeLayout changeContainerFile(const std::filesystem::path& container, const ContainerChange& change,
                                 const std::filesystem::path& output) {
  const FileSource old(container);
  std::optional<FileSource> fresh;
  if (change.kind == ContainerChange::Kind::Put) {
    fresh.emplace(change.newFile);
    // planPut checks this too, but there the refusal would come under the container's name instead
    // of the new file's.
    inFile(change.newFile, [&] { requireStorable(fresh->size()); });
  }
  const auto planned = inFile(container, "a resource container", [&] {
    // `fresh` is set only for a put, so it also picks the kind of change.
    return fresh ? planPut(old, change.path, *fresh) : planRemove(old, change.path, change.recursive);
  });
  // Reached only once planning has succeeded, so a refused change leaves the output as it was.
  replaceFile(output, [&](FileSink& sink) { planned.pieces.writeTo(sink); });
  return planned.layout;
}

}  // namespace tolvane
