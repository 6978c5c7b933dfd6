/*
 * Holds one process-wide choice of codec loops, made at first use and replaceable later. A request
 * for AVX2 is checked against the processor before it is stored. activeLoops reads the choice on
 * each call, so a switch takes effect at the next call, while a table already fetched stays in
 * use.
 */
#include "codec/CodecPath.h"

#include <atomic>
#include <cstdlib>
#include <string_view>

#include "base/Errors.h"
#include "codec/CodecLoops.h"

namespace tolvane {
namespace {

bool processorHasAvx2() noexcept {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

CodecPath firstChoice() {
  const char* forced = std::getenv("TOLVANE_CODEC_PATH");
  if (forced != nullptr && std::string_view(forced) == "sse2") return CodecPath::Sse2;
  // back() gives AVX2 where present only because availableCodecPaths lists SSE2 first.
  return availableCodecPaths().back();
}

std::atomic<CodecPath>& chosenPath() {
  static std::atomic<CodecPath> path{firstChoice()};
  return path;
}

}  // namespace

std::vector<CodecPath> availableCodecPaths() {
  if (processorHasAvx2()) return {CodecPath::Sse2, CodecPath::Avx2};
  return {CodecPath::Sse2};
}

// Relaxed order is enough, as no other data is published through this value.
CodecPath currentCodecPath() { return chosenPath().load(std::memory_order_relaxed); }

void useCodecPath(CodecPath path) {
  if (path == CodecPath::Avx2 && !processorHasAvx2()) throw Error("This processor has no AVX2 instructions");
  chosenPath().store(path, std::memory_order_relaxed);
}

const codec::CodecLoops& codec::activeLoops() {
  return currentCodecPath() == CodecPath::Avx2 ? avx2Loops() : sse2Loops();
}

}  // namespace tolvane
