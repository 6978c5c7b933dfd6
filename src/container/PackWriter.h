#pragma once

#include <filesystem>

#include "base/Files.h"
#include "container/ContainerBuilder.h"

// Writing a planned container: its directory stream, then each file's bytes, taken from the
// files as their folders' listings found them. Small files are opened and read ahead of the
// writing by a pool of two threads and written in large pieces; a file of 1 MiB or more is
// copied by the kernel (FileSink::copy), so it never passes through this process's memory.
// What is held at once stays below a few tens of MiB, whatever the container's size.
namespace tolvane {

// Writes the container `plan` lays out to `sink`, calling `progress` with each file's name
// in the order of their bytes, on the calling thread. A folder or file removed, replaced,
// turned into a link or of another length since it was listed, before or while its bytes are
// taken, ends the write with an Error naming it, as does any file that cannot be read.
void writeContainer(const PackPlan& plan, FileSink& sink, const PackProgress& progress);

// Replaces `target` atomically with the container `plan` lays out (replaceFile).
void saveContainer(const PackPlan& plan, const std::filesystem::path& target, const PackProgress& progress);

// Opens every folder and file of the plan in the order writeContainer takes them, calling
// `progress` before each file, without reading their bytes; refuses what writeContainer
// would refuse as changed since it was listed. The window's way to name each file and find
// a changed one before it asks where to save.
void checkPackedFiles(const PackPlan& plan, const PackProgress& progress);

}  // namespace tolvane
