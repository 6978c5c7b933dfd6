#!/usr/bin/env bash
# bench/codec_vs_memcpy.sh PICTURE_CODEC_BENCH [RUNS]: the pixel codecs on a 240 x 320
# picture (it stays in the L2 cache) against memcpy of the same bytes, CPU time, medians of
# RUNS repetitions, on the widest path the processor has and again on the SSE2 loops.
# Prints one row per codec and path: its throughput as a fraction of memcpy's.
set -euo pipefail
source "$(dirname "$0")/common.sh"
program=$(realpath "${1:?path to picture_codec_bench}")
runs=${2:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Bytes per second of each benchmark's median: "name rate" lines.
rates() {
  "$program" --benchmark_filter='/240/320$' --benchmark_repetitions="$runs" \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, '$1 ~ /_median"$/ {name = $1; gsub(/"|\/240\/320_median/, "", name); print name, $6}'
}

# codec_rows PATH GOALS: GOALS says whether the goals apply to this path ("yes"/"no").
codec_rows() {
  local path=$1 goals=$2 file="$work/$1"
  rate() { awk -v n="BM_$1" '$1 == n {print $2 / 1e9}' "$file"; }
  row() {  # row CODEC MEMCPY WORK GOAL
    local goal=$4
    [ "$goals" = yes ] || goal=""
    bench_row "$3, 240 x 320 ($path)" "memcpy" "$(rate "$1")" "$(rate "$2")" GB/s "$goal"
  }
  row Decode16Unpacked Memcpy16 "decode 16 unpacked" ">= 0.5"
  row Decode16PackedFrame Memcpy16 "decode 16 packed" ">= 0.3"
  row Decode18 Memcpy32 "decode 18" ">= 0.3"
  row Encode16Unpacked Memcpy16 "encode 16 unpacked" ">= 0.3"
  row Encode16PackedFrame Memcpy16 "encode 16 packed" ">= 0.2"
}

widest=$(grep -qw avx2 /proc/cpuinfo && echo AVX2 || echo SSE2)
rates >"$work/$widest"
codec_rows "$widest" yes
if [ "$widest" != SSE2 ]; then
  TOLVANE_CODEC_PATH=sse2 rates >"$work/SSE2"
  codec_rows SSE2 no
fi
