// tolvane-cli container list|extract|pack|put|rm: the explorer's, extraction's and builder's
// core operations, and the change of one entry, for scripts.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Cp1252.h"
#include "base/Errors.h"
#include "cli/CommandGroup.h"
#include "cli/Commands.h"
#include "cli/ExitStatus.h"
#include "cli/Json.h"
#include "cli/Report.h"
#include "cli/ProgressBar.h"
#include "container/ContainerBuilder.h"
#include "container/ContainerChange.h"
#include "container/ContainerTree.h"
#include "container/Extraction.h"
#include "container/FolderListing.h"
#include "container/PackWriter.h"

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
  // Both loops share `first`, so the last folder and the first file are parted by a comma as well:
  // one folder and two files give two commas, and an empty folder gives "[]".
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

constexpr std::string_view kContainerKind = "a resource container";

// One set of options serves all the container commands. A field that the chosen command has no
// option for keeps its default, and changeContainer relies on that.
struct ContainerOptions {
  fs::path file;  // list, extract, put, rm
  bool json = false;
  std::optional<fs::path> into;
  std::vector<std::string> entryPaths;
  fs::path folder;  // pack
  std::optional<fs::path> output;
  bool all = false;
  std::string entryPath;  // put, rm
  fs::path newFile;       // put
  bool recursive = false;  // rm
};

// The bytes come from `container`; `path` is used just for inFile, so the two must belong to the
// same file.
ContainerTree readTree(const FileSource& container, const fs::path& path) {
  return inFile(path, kContainerKind, [&] { return readContainerTree(container); });
}

void listContainer(const ContainerOptions& o) {
  // The FileSource is a temporary that is gone after this statement; from here on the listing
  // works from the tree alone.
  const auto tree = readTree(FileSource(o.file), o.file);
  std::string out;
  if (o.json) {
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

std::string shownPath(const std::vector<std::string>& names) {
  // The separator goes in once something is shown: "root", "dir", "a.txt" become "root/dir/a.txt".
  // The names are CP1252 and are converted one at a time for the message.
  std::string shown;
  for (const auto& name : names) shown += (shown.empty() ? "" : "/") + cp1252ToUtf8(name);
  return shown;
}

// The leaves at or below the entry that `path` names ("root/dir/file", names joined with
// "/"); nullopt when there is no such entry.
std::optional<std::vector<ContainerLeaf>> leavesAt(const ContainerTree& tree, const std::string& path) {
  const auto parts = splitEntryPath(path);
  std::vector<std::string> wanted;
  for (const auto& part : parts) {
    const auto name = utf8ToCp1252(part);
    // The tree's names are CP1252, so a part that has no CP1252 form cannot match an entry.
    // Converting the wanted parts once lets the loops below compare bytes directly.
    if (!name) return std::nullopt;
    wanted.push_back(*name);
  }
  // `level` holds the folders to search for the current part, `parent` the folder they are in, and
  // `names` the path walked so far. For "root/dir/file" the first two passes step into root and
  // dir, and the third finds the file in `parent`.
  const std::vector<ContainerDirectory>* level = &tree.roots;
  const ContainerDirectory* parent = nullptr;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    const ContainerDirectory* found = nullptr;
    // Folders are searched before files and the first match is taken, so a folder hides a file of
    // the same name, and an earlier folder hides a later one.
    for (const auto& dir : *level)
      if (dir.name == wanted[i]) {
        found = &dir;
        break;
      }
    if (found) {
      // `names` has just the folders above `found` here; the name of `found` itself has not been
      // added.
      if (i + 1 == wanted.size()) return leavesBelow(*found, names);
      names.push_back(found->name);
      parent = found;
      level = &found->directories;
      continue;
    }
    // A file can match the last part alone, since nothing lies below it. At the first part
    // `parent` is still null: the roots are folders, so a path of one name can only mean a root.
    if (parent && i + 1 == wanted.size())
      for (const auto& file : parent->files)
        if (file.name() == wanted[i]) {
          names.push_back(file.name());
          // The leaf points into the tree, so the tree must outlive the leaves returned.
          return std::vector<ContainerLeaf>{{names, &file}};
        }
    return std::nullopt;
  }
  // Reached only when the path has no parts: each pass of the loop either returns or steps into a
  // folder with parts still to come.
  return std::nullopt;
}

// Names what was written, or why the leaf was not; false when it was skipped.
bool report(const LeafOutcome& outcome, const ContainerLeaf& leaf, std::uint64_t containerSize) {
  const auto item = shownPath(leaf.names);
  switch (outcome.result) {
    case LeafResult::FileWritten:
      cli::reportWritten(outcome.target);
      return true;
    case LeafResult::FolderMade:
      // Appending an empty path adds a trailing slash, so that a folder is shown as "out/dir/" and
      // can be told from a file.
      cli::reportWritten(outcome.target / "");
      return true;
    case LeafResult::UnsafeName:
      cli::reportSkipped(Error(item, "its name would lead outside the target folder"));
      return false;
    case LeafResult::RunsPastEnd:
      cli::reportSkipped(Error(item, std::string(kSizeErrorCaption) + ": " + leaf.file->pastEndText(containerSize)));
      return false;
    case LeafResult::Refused:
      cli::reportSkipped(Error(item, outcome.refusal));
      return false;
  }
  // The cases above all return; a value outside them would count as skipped.
  return false;
}

void extractContainer(const ContainerOptions& o) {
  // Kept in a variable, unlike in listContainer, because the same source is read again for the
  // files' bytes after the tree has been built.
  const FileSource container(o.file);
  const auto tree = readTree(container, o.file);
  std::vector<ContainerLeaf> leaves;
  bool skipped = false;
  // No PATH means the whole container. Otherwise the leaves are collected in the order the paths
  // were given, repeats included, and a path that is not found does not stop the others.
  if (o.entryPaths.empty()) leaves = leavesOf(tree);
  for (const auto& entryPath : o.entryPaths) {
    auto found = leavesAt(tree, entryPath);
    if (!found) {
      cli::reportSkipped(Error(entryPath, "no such entry in the container"));
      skipped = true;
      continue;
    }
    leaves.insert(leaves.end(), found->begin(), found->end());
  }
  // Created after the paths are looked up, since its total is the number of leaves found.
  ProgressBar bar("Extracting", leaves.size());
  extractLeaves(container, o.into ? *o.into : extractionFolder(o.file), leaves,
                [&](const ContainerLeaf& leaf, const LeafOutcome& outcome) {
                  // report both prints the outcome and says whether the leaf was skipped, so it
                  // has to run for each leaf, not just until the first failure.
                  if (!report(outcome, leaf, container.size())) skipped = true;
                  bar.step();
                });
  // Thrown after the leaves have been gone through, so one skipped entry sets the status without
  // holding back the rest.
  if (skipped) throw CLI::RuntimeError(cli::kExitFailed);
}

// ---- pack -------------------------------------------------------------------------

// One line per entry left out, then their count, on stderr.
void reportLeftOut(const std::vector<LeftOut>& leftOut, PackRule rule) {
  if (leftOut.empty()) return;
  for (const auto& entry : leftOut) cli::reportLine("left out: " + leftOutLine(entry));
  // The hint about --all is added under the usual rule only; with PackRule::All the user has
  // already given that flag. One entry reads "1 entry left out", three read "3 entries left out".
  cli::reportLine(std::to_string(leftOut.size()) + (leftOut.size() == 1 ? " entry" : " entries") + " left out" +
                  (rule == PackRule::Usual ? " (--all packs hidden entries and read-only files too)" : ""));
}

void packFolder(const ContainerOptions& o) {
  const auto rule = o.all ? PackRule::All : PackRule::Usual;
  const auto plan = planContainer(o.folder, rule);
  const auto name = packedFolderName(o.folder);
  // Normalising removes the "..": for /a/b this gives /a/b/../b.bin and then /a/b.bin. A folder
  // given as "." works too, because it is made absolute first. This is done on the text of the
  // path, without following symbolic links.
  const auto beside = fs::absolute(o.folder).lexically_normal() / ".." /
                      (name.string() + (plan.system ? ".cnt" : ".bin"));
  const auto target = o.output ? *o.output : beside.lexically_normal();
  // Stays empty when stderr is no terminal; the callback then has nothing to step. It captures
  // `bar` by reference, so `bar` must live until saveContainer returns.
  std::optional<ProgressBar> bar;
  if (ProgressBar::wanted()) bar.emplace("Packing", plan.fileCount);
  saveContainer(plan, target, [&bar](std::string_view) {
    if (bar) bar->step();
  });
  // Ends the bar before anything else is printed: its destructor finishes the drawn line with a
  // newline, so the messages below start on a line of their own.
  bar.reset();
  cli::reportWritten(target);
  reportLeftOut(plan.leftOut, rule);
  // The size goes to stdout, apart from the messages on stderr, so a script can capture it alone.
  std::cout << sizeText(plan.totalSize()) << "\n";
}

// ---- put, rm ----------------------------------------------------------------------

void changeContainer(const ContainerOptions& o, ContainerChange::Kind kind) {
  // Without -o the container is its own target, so it is changed in place.
  const auto target = o.output.value_or(o.file);
  // Put has no option that sets `recursive`, and rm none that sets `newFile`, so these reach the
  // change as false and as an empty path.
  changeContainerFile(o.file, {kind, o.entryPath, o.newFile, o.recursive}, target);
  cli::reportWritten(target);
}

// What put and rm keep, for both commands' help.
constexpr const char* kChangeFooter =
    "Every other entry keeps its name, its place and its bytes. A container laid out as pack lays\n"
    "one out is laid out so again, as packing the changed folder would give it; a new entry goes\n"
    "among its folder's folders or files where pack sorts it (by name, bytewise in UTF-8). Any other\n"
    "container keeps its records and bytes where they are: the new bytes and the records that grow\n"
    "go behind its end, and a directory record that several entries name is copied for PATH.\n"
    "Nothing is written when the change is refused.";

}  // namespace

void addContainerCommands(CLI::App& app) {
  auto* container = addCommandGroup(app, "container", "Resource containers (.bin, .cnt)");
  // The options keep references to these fields and the callbacks run during parsing, after this
  // function has returned. The shared pointer captured by each callback keeps the object alive
  // until then. One object is enough, as the group takes exactly one subcommand.
  auto o = std::make_shared<ContainerOptions>();

  auto* list = container->add_subcommand("list", "Show the directory tree of a container");
  list->add_option("FILE", o->file, "Container file")->required();
  list->add_flag("--json", o->json, "Print the tree as JSON");
  list->callback([o] { listContainer(*o); });

  auto* extract = container->add_subcommand(
      "extract",
      "Write the container's files (or the named entries) beside it or into DIR; an entry that cannot be "
      "written is skipped, named with its reason, and the status is then 1");
  extract->add_option("FILE", o->file, "Container file")->required();
  extract->add_option("--into", o->into, "Folder to write into, made when missing (default: the container's folder)");
  // Not required: an empty list is how extractContainer knows to write everything.
  extract->add_option("PATH", o->entryPaths, "Entries to write, names joined with \"/\" from the root");
  extract->callback([o] { extractContainer(*o); });

  auto* pack = container->add_subcommand("pack", "Pack a folder into a new container");
  pack->footer(
      "Folders and files are packed, but not hidden ones (a name starting with \".\") nor read-only files,\n"
      "unless --all; symbolic links, named pipes, devices and sockets never. Each entry left out is\n"
      "named on stderr, then their count.");
  // Checked while the command line is parsed, so packFolder is not started for a path that is no
  // folder.
  pack->add_option("FOLDER", o->folder, "Folder to pack")->required()->check(CLI::ExistingDirectory);
  pack->add_option("-o,--output", o->output,
                   "Container to write (default: beside the folder, .cnt for System, else .bin)");
  pack->add_flag("--all", o->all, "Pack hidden folders and files and read-only files too");
  pack->callback([o] { packFolder(*o); });

  auto* put = container->add_subcommand(
      "put", "Put a file into a container at PATH, replacing the file there or adding it with the folders on the way");
  put->footer(kChangeFooter);
  put->add_option("FILE", o->file, "Container file")->required();
  put->add_option("PATH", o->entryPath, "Where the file goes: names joined with \"/\" from the root")->required();
  put->add_option("NEWFILE", o->newFile, "The file whose bytes go there")->required();
  put->add_option("-o,--output", o->output, "Write the container to this file instead (default: in place)");
  put->callback([o] { changeContainer(*o, ContainerChange::Kind::Put); });

  auto* rm = container->add_subcommand("rm", "Remove the file or the empty folder at PATH from a container");
  rm->footer(kChangeFooter);
  rm->add_option("FILE", o->file, "Container file")->required();
  rm->add_option("PATH", o->entryPath, "What to remove: names joined with \"/\" from the root")->required();
  rm->add_flag("-r,--recursive", o->recursive, "Remove a folder with all it holds");
  rm->add_option("-o,--output", o->output, "Write the container to this file instead (default: in place)");
  rm->callback([o] { changeContainer(*o, ContainerChange::Kind::Remove); });
}
