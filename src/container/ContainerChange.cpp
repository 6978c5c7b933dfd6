#include "container/ContainerChange.h"

#include <optional>

#include "base/Errors.h"
#include "container/BuilderLayout.h"
#include "container/ContainerEdit.h"
#include "container/ContainerGraph.h"
#include "container/InPlaceLayout.h"

namespace tolvane {
namespace {

template <class Edit>
PlannedChange plan(const ByteSource& old, const ByteSource* fresh, Edit edit) {
  auto graph = readContainerGraph(old);
  const bool builder = hasBuilderLayout(graph, old);
  edit(graph);
  if (builder) return {rebuiltContainer(graph, old, fresh), ChangeLayout::Builder};
  return {rewrittenInPlace(graph, old, fresh), ChangeLayout::InPlace};
}

}  // namespace

PlannedChange planPut(const ByteSource& old, std::string_view path, const ByteSource& fresh) {
  if (fresh.size() > kMaxAddressableFileSize)
    throw EditRefused("File too large for a container (" + std::to_string(fresh.size()) + " bytes, at most " +
                      std::to_string(kMaxAddressableFileSize) + ")");
  return plan(old, &fresh, [&](ContainerGraph& graph) {
    putFile(graph, path, static_cast<std::uint32_t>(fresh.size()));
  });
}

PlannedChange planRemove(const ByteSource& old, std::string_view path, bool recursive) {
  return plan(old, nullptr, [&](ContainerGraph& graph) { removeEntry(graph, path, recursive); });
}

ChangeLayout changeContainerFile(const std::filesystem::path& container, const ContainerChange& change,
                                 const std::filesystem::path& output) {
  const FileSource old(container);
  std::optional<FileSource> fresh;
  if (change.kind == ContainerChange::Kind::Put) fresh.emplace(change.newFile);
  const auto planned = readingAs(container, "a resource container", [&] {
    try {
      return fresh ? planPut(old, change.path, *fresh) : planRemove(old, change.path, change.recursive);
    } catch (const EditRefused& refused) {
      throw EditRefused(container.string() + ": " + refused.what());
    }
  });
  replaceFile(output, [&](FileSink& sink) { planned.pieces.writeTo(sink); });
  return planned.layout;
}

}  // namespace tolvane
