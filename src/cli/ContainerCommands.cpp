// tolvane-cli container list|extract|pack: the explorer's, extraction's and builder's core
// operations for scripts.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "cli/Commands.h"
#include "cli/Json.h"
#include "cli/ProgressBar.h"
#include "container/ContainerBuilder.h"
#include "container/ContainerTree.h"
#include "container/Extraction.h"
#include "container/FolderListing.h"

namespace fs = std::filesystem;
using namespace tolvane;

namespace {

// ---- list -------------------------------------------------------------------------

void writeJson(const TFileEntry& file, std::string& out) {
  out += "{\"name\":" + jsonString(cp1252ToUtf8(file.name())) + ",\"type\":\"file\",\"offset\":" +
         std::to_string(file.DataOffset) + ",\"size\":" + std::to_string(file.Size) + "}";
}

void writeJson(const ContainerDirectory& dir, std::string& out) {
  out += "{\"name\":" + jsonString(cp1252ToUtf8(dir.name)) + ",\"type\":\"dir\",\"children\":[";
  bool first = true;
  auto comma = [&] {
    if (!first) out += ',';
    first = false;
  };
  for (const auto& sub : dir.directories) comma(), writeJson(sub, out);
  for (const auto& file : dir.files) comma(), writeJson(file, out);
  out += "]}";
}

void writeText(const ContainerDirectory& dir, const std::string& indent, std::string& out) {
  out += indent + cp1252ToUtf8(dir.name) + "/\n";
  for (const auto& sub : dir.directories) writeText(sub, indent + "  ", out);
  for (const auto& file : dir.files)
    out += indent + "  " + cp1252ToUtf8(file.name()) + "  " + std::to_string(file.Size) +
           " bytes at " + std::to_string(file.DataOffset) + "\n";
}

void listContainer(const fs::path& path, bool json) {
  const auto tree = readContainerTree(FileSource(path));
  std::string out;
  if (json) {
    out = "{\"roots\":[";
    for (std::size_t i = 0; i < tree.roots.size(); ++i) {
      if (i > 0) out += ',';
      writeJson(tree.roots[i], out);
    }
    out += "]}\n";
  } else {
    for (const auto& root : tree.roots) writeText(root, "", out);
  }
  std::cout << out;
}

// ---- extract ----------------------------------------------------------------------

// What extraction writes: files and empty directories, each with the names from its root
// entry down, in tree order.
struct Leaf {
  std::vector<std::string> names;
  const TFileEntry* file = nullptr;  // null for an empty directory
};

void collectLeaves(const ContainerDirectory& dir, std::vector<std::string>& names,
                   std::vector<Leaf>& leaves) {
  names.push_back(dir.name);
  if (dir.empty()) leaves.push_back({names, nullptr});
  for (const auto& sub : dir.directories) collectLeaves(sub, names, leaves);
  for (const auto& file : dir.files) {
    names.push_back(file.name());
    leaves.push_back({names, &file});
    names.pop_back();
  }
  names.pop_back();
}

std::string shownPath(const std::vector<std::string>& names) {
  std::string shown;
  for (const auto& name : names) shown += (shown.empty() ? "" : "/") + cp1252ToUtf8(name);
  return shown;
}

std::vector<std::string> splitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const auto slash = path.find('/', start);
    parts.push_back(path.substr(start, slash - start));
    if (slash == std::string::npos) return parts;
    start = slash + 1;
  }
}

// The leaves at or below the entry that `path` names ("root/dir/file", names joined with
// "/"); nullopt when there is no such entry.
std::optional<std::vector<Leaf>> leavesAt(const ContainerTree& tree, const std::string& path) {
  const auto parts = splitPath(path);
  std::vector<std::string> wanted;
  for (const auto& part : parts) {
    const auto name = utf8ToCp1252(part);
    if (!name) return std::nullopt;
    wanted.push_back(*name);
  }
  const std::vector<ContainerDirectory>* level = &tree.roots;
  const ContainerDirectory* parent = nullptr;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const ContainerDirectory* found = nullptr;
    for (const auto& dir : *level)
      if (dir.name == wanted[i]) {
        found = &dir;
        break;
      }
    if (found) {
      std::vector<Leaf> leaves;
      if (i + 1 == wanted.size()) {
        collectLeaves(*found, names, leaves);
        return leaves;
      }
      names.push_back(found->name);
      parent = found;
      level = &found->directories;
      continue;
    }
    if (parent && i + 1 == wanted.size())
      for (const auto& file : parent->files)
        if (file.name() == wanted[i]) {
          names.push_back(file.name());
          return std::vector<Leaf>{{names, &file}};
        }
    return std::nullopt;
  }
  return std::nullopt;
}

// Writes one leaf; false (with the reason on stderr) when it is refused.
bool extractLeaf(const ByteSource& container, const fs::path& folder, const Leaf& leaf) {
  const auto target = extractionTarget(folder, leaf.names);
  if (!target) {
    std::cerr << "refused: " << shownPath(leaf.names)
              << ": its name would lead outside the target folder\n";
    return false;
  }
  if (!leaf.file) {
    createFolders(*target);
    return true;
  }
  if (extractFile(container, *leaf.file, *target) == FileExtraction::RunsPastEnd) {
    std::cerr << "refused: " << shownPath(leaf.names) << ": " << kSizeErrorCaption
              << ": its bytes run past the end of the container (offset " << leaf.file->DataOffset
              << ", " << leaf.file->Size << " bytes, container " << container.size() << " bytes)\n";
    return false;
  }
  return true;
}

void extractContainer(const fs::path& path, const std::optional<fs::path>& into,
                      const std::vector<std::string>& entryPaths) {
  const FileSource container(path);
  const auto tree = readContainerTree(container);
  const auto folder = into ? *into : extractionFolder(path);
  std::vector<Leaf> leaves;
  bool refused = false;
  if (entryPaths.empty()) {
    std::vector<std::string> names;
    for (const auto& root : tree.roots) collectLeaves(root, names, leaves);
  }
  for (const auto& entryPath : entryPaths) {
    auto found = leavesAt(tree, entryPath);
    if (!found) {
      std::cerr << "refused: " << entryPath << ": no such entry in the container\n";
      refused = true;
      continue;
    }
    leaves.insert(leaves.end(), found->begin(), found->end());
  }
  ProgressBar bar("Extracting", leaves.size());
  for (const auto& leaf : leaves) {
    if (!extractLeaf(container, folder, leaf)) refused = true;
    bar.step();
  }
  if (refused) throw CLI::RuntimeError(1);
}

// ---- pack -------------------------------------------------------------------------

std::uint64_t countFiles(const fs::path& folder) {
  const auto listing = listFolder(folder);
  std::uint64_t count = listing.files.size();
  for (const auto& sub : listing.folders) count += countFiles(folder / sub.diskName);
  return count;
}

void packFolder(const fs::path& folder, const std::optional<fs::path>& output) {
  std::optional<ProgressBar> bar;
  if (ProgressBar::wanted()) bar.emplace("Packing", countFiles(folder));
  const auto built = buildContainer(folder, [&bar](std::string_view) {
    if (bar) bar->step();
  });
  bar.reset();
  const auto name = packedFolderName(folder);
  const auto beside = fs::absolute(folder).lexically_normal() / ".." /
                      (name.string() + (built.system ? ".cnt" : ".bin"));
  built.save(output ? *output : beside.lexically_normal());
  std::cout << sizeText(built.totalSize()) << "\n";
}

}  // namespace

void addContainerCommands(CLI::App& app) {
  auto* container = app.add_subcommand("container", "Resource containers (.bin, .cnt)");
  container->require_subcommand(1);

  auto* list = container->add_subcommand("list", "Show the directory tree of a container");
  static fs::path listPath;
  static bool json = false;
  list->add_option("FILE", listPath, "Container file")->required();
  list->add_flag("--json", json, "Print the tree as JSON");
  list->callback([] { listContainer(listPath, json); });

  auto* extract = container->add_subcommand(
      "extract", "Write the container's files (or the named entries) beside it or into DIR");
  static fs::path extractPath;
  static std::optional<fs::path> into;
  static std::vector<std::string> entryPaths;
  extract->add_option("FILE", extractPath, "Container file")->required();
  extract->add_option("--into", into, "Folder to write into (default: the container's folder)");
  extract->add_option("PATH", entryPaths, "Entries to write, names joined with \"/\" from the root");
  extract->callback([] { extractContainer(extractPath, into, entryPaths); });

  auto* pack = container->add_subcommand("pack", "Pack a folder into a new container");
  static fs::path packPath;
  static std::optional<fs::path> output;
  pack->add_option("FOLDER", packPath, "Folder to pack")->required()->check(CLI::ExistingDirectory);
  pack->add_option("-o,--output", output,
                   "Container to write (default: beside the folder, .cnt for System, else .bin)");
  pack->callback([] { packFolder(packPath, output); });
}
