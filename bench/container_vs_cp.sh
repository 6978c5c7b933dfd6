#!/usr/bin/env bash
# bench/container_vs_cp.sh CLI [RUNS] [--near-4gib]: a tree of 20 files of 20.1 MB (402 MB)
# packed into a new container and extracted by `tolvane-cli container`, against `cp -r` of
# the tree (the kernel's copy), the tools alternating run by run; prints the median wall
# times, their ratios and tolvane-cli's peak memory. With --near-4gib a sparse tree of
# 4,000 MB more (the formats address 4 GiB) is packed and extracted once, for the peak
# memory. Needs /usr/bin/time and coreutils.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cli=$(realpath "${1:?path to tolvane-cli}")
runs=${2:-5}
near4gib=${3:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/src/System"
for i in $(seq -w 1 20); do head -c 20100000 /dev/urandom >"$work/src/System/f$i.bin"; done
echo "tree: 20 files, $(du -sb "$work/src/System" | cut -f1) bytes"

fresh() { rm -rf "$work/$1"; mkdir "$work/$1"; sync; }
pack_ours() { rm -f "$work/out.cnt"; sync; measure "$cli" -q container pack "$work/src/System" -o "$work/out.cnt"; }
pack_cp() { fresh copy1; measure cp -r "$work/src/System" "$work/copy1/"; }
extract_ours() { fresh x1; measure "$cli" -q container extract "$work/out.cnt" --into "$work/x1"; }
extract_cp() { fresh copy2; measure cp -r "$work/src/System" "$work/copy2/"; }

pack_ours >/dev/null; pack_cp >/dev/null  # warm the page cache
for f in pack_ours pack_cp extract_ours extract_cp; do : >"$work/$f.times"; done
for _ in $(seq "$runs"); do
  for f in pack_ours pack_cp extract_ours extract_cp; do "$f" >>"$work/$f.times"; done
done

m() { cut -d' ' -f1 "$work/$1.times" | median; }
peak() { cut -d' ' -f2 "$work/$1.times" | sort -n | tail -1 | awk '{print $1 / 1024}'; }
echo "runs: $runs, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "pack:    tolvane-cli $(m pack_ours) s, cp -r $(m pack_cp) s, peak memory $(peak pack_ours) MiB"
echo "extract: tolvane-cli $(m extract_ours) s, cp -r $(m extract_cp) s, peak memory $(peak extract_ours) MiB"
bench_row "pack 20 files (402 MB)" "cp -r" "$(m pack_ours)" "$(m pack_cp)" s "<= 1"
bench_row "extract them" "cp -r" "$(m extract_ours)" "$(m extract_cp)" s "<= 1"
bench_row "pack peak memory, 402 MB" "64 MiB" "$(peak pack_ours)" 64 MiB "<= 1"

[ "$near4gib" = --near-4gib ] || exit 0
rm -rf "$work/x1" "$work/copy1" "$work/copy2" "$work/out.cnt"
mkdir -p "$work/big/System"
for i in $(seq -w 1 40); do truncate -s 100000000 "$work/big/System/s$i.bin"; done
measure "$cli" -q container pack "$work/big/System" -o "$work/big.cnt" >"$work/big_pack.times"
fresh big_x
measure "$cli" -q container extract "$work/big.cnt" --into "$work/big_x" >"$work/big_extract.times"
echo "near 4 GiB: container of $(stat -c %s "$work/big.cnt") bytes;" \
  "pack $(m big_pack) s, peak memory $(peak big_pack) MiB;" \
  "extract $(m big_extract) s, peak memory $(peak big_extract) MiB"
bench_row "pack peak memory, 4.0 GB" "64 MiB" "$(peak big_pack)" 64 MiB "<= 1"
bench_row "extract peak memory, 4.0 GB" "64 MiB" "$(peak big_extract)" 64 MiB "<= 1"
