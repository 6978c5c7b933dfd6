#pragma once

// The loops EncodeBitmap and DecodeBitmap run on: 32-byte AVX2 vectors where the processor
// has them, 16-byte SSE2 vectors (every x86-64 processor) otherwise. Both give the same
// bytes; the tests and the fuzz targets run each.

#include <vector>

namespace tolvane {

enum class CodecPath { Sse2, Avx2 };

// The paths this processor can take, SSE2 first.
std::vector<CodecPath> availableCodecPaths();

// The path taken. It is chosen at first use: the last available one, or SSE2 when the
// environment variable TOLVANE_CODEC_PATH is "sse2" (how ctest runs the codec tests on it).
CodecPath currentCodecPath();

// Takes `path` from now on, in every thread; throws Error when the processor lacks it.
void useCodecPath(CodecPath path);

}  // namespace tolvane
