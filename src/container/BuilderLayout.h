#pragma once

#include "container/ContainerGraph.h"
#include "container/ContainerPieces.h"
#include "container/ContainerSource.h"

// The layout the builder gives a container: one root entry whose record is at 64, TotalSize
// (the container's length) at 56 and a zero at 60, the records from 64 on in pre-order
// without gaps, each naming its parent's record (0 for the root's), and behind them the
// files' bytes in post-order (a folder's subfolders' files first, then its own), each at a
// multiple of 4, up to the end.
namespace tolvane {

// Whether the container that `graph` was read from, `source`, lies so.
bool hasBuilderLayout(const ContainerGraph& graph, const ByteSource& source);

// The container of `graph` laid out as the builder lays it out: what packing the folder it
// describes gives, with the entries in their order and the names as stored. Old files' bytes
// are copied from `old`, a fresh file's from `fresh`; pad bytes are zero. Without a root
// entry it is the header alone. Refused (EditRefused) when it cannot be read back.
ContainerPieces rebuiltContainer(const ContainerGraph& graph, const ByteSource& old, const ByteSource* fresh);

}  // namespace tolvane
