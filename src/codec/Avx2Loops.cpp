// The codecs' loops on 32-byte vectors; this file alone is compiled for AVX2.
#include "codec/VectorLoops.h"

namespace tolvane::codec {

const CodecLoops& avx2Loops() { return kVectorLoops<32>; }

}  // namespace tolvane::codec
