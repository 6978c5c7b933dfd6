// The codecs' loops on 16-byte vectors, which every x86-64 processor runs.
#include "codec/VectorLoops.h"

namespace tolvane::codec {

const CodecLoops& sse2Loops() { return kVectorLoops<16>; }

}  // namespace tolvane::codec
