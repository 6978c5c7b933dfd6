#pragma once

#include "container/ContainerGraph.h"
#include "container/ContainerPieces.h"
#include "container/ContainerSource.h"

// A rewrite of a container laid out otherwise than the builder lays it out (several roots,
// unaligned data, records out of order, shared records): every record and every file's bytes
// stay where they are. A changed record is written over its old bytes where it fits in them
// and moved behind the end otherwise, the entry that names it (a directory entry or a root
// entry) pointed at its new place; a fresh file's bytes go behind the end, at a multiple of
// 4, and moved or new records behind them. A container of one root entry whose length stands
// at 56 (the builder's TotalSize), where nothing else lies, gets its new length there.
namespace tolvane {

// The container of `graph`, read from `old`, with the changes of `graph` made where they
// lie; `fresh` holds the fresh file's bytes. Marks the records whose entries are pointed
// elsewhere as changed. Refused (EditRefused) when a byte it would change belongs to
// another entry, a record or the root entries (naming both), when a file whose bytes run
// past the end of the old container would reach into the bytes put behind it, and when the
// result cannot be read back.
ContainerPieces rewrittenInPlace(ContainerGraph& graph, const ByteSource& old, const ByteSource* fresh);

}  // namespace tolvane
