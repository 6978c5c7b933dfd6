#pragma once

// How freed memory is kept for the next allocation.
namespace tolvane {

// Keeps freed blocks of up to 32 MiB in the process for reuse instead of giving them back to
// the kernel at once. A picture, a frame or a file read ahead is a block of a few hundred
// kilobytes allocated and freed again for every item; given back each time, every new one
// costs the kernel's page faults and zeroing, several times the work done on its bytes
// (exporting 300 pictures took 0.33 s that way, 0.06 s with the blocks reused). Blocks of more
// than 32 MiB (a whole archive read into memory) are still mapped and unmapped by themselves.
// Called once at start-up, before any thread starts.
void keepFreedMemoryForReuse();

}  // namespace tolvane
