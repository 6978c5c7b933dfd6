#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "container/ContainerPieces.h"
#include "container/ContainerSource.h"

// Putting one file into a container, or taking one entry out, keeping everything else. A
// container laid out as the builder lays it out is laid out so again, byte for byte what
// packing the changed folder gives (BuilderLayout.h); any other keeps its records and bytes
// where they are (InPlaceLayout.h). Paths and the place of a new entry: ContainerEdit.h.
namespace tolvane {

enum class ChangeLayout { Builder, InPlace };

struct PlannedChange {
  ContainerPieces pieces;  // of the old container and the new file
  ChangeLayout layout;
};

// The container `old` with the file at `path` taking the bytes of `fresh`, or added there.
// Refused before anything is planned: with a FormatError when `old` cannot be read as a
// container; with EditRefused for what ContainerEdit.h and the layouts refuse, and for a
// file of 4 GiB or more.
PlannedChange planPut(const ByteSource& old, std::string_view path, const ByteSource& fresh);

// The container `old` without the file or folder at `path` (a folder with entries only when
// `recursive`). Refused as planPut is.
PlannedChange planRemove(const ByteSource& old, std::string_view path, bool recursive);

struct ContainerChange {
  enum class Kind { Put, Remove };
  Kind kind = Kind::Put;
  std::string path;                // UTF-8 names from the root entry down, joined with "/"
  std::filesystem::path newFile;   // put: the file whose bytes go there
  bool recursive = false;          // remove: a folder with all it holds
};

// Writes the container file `container` with `change` made to `output` (which may be the
// container itself), whole or not at all, copying the bytes it keeps by the kernel. Every
// refusal names the container (or the new file) and comes before anything is written.
ChangeLayout changeContainerFile(const std::filesystem::path& container, const ContainerChange& change,
                                 const std::filesystem::path& output);

}  // namespace tolvane
