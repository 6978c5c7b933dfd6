#!/usr/bin/env bash
# bench/container_put.sh CLI [RUNS]: `tolvane-cli container put` of a 1 KB file into a
# container of about 400 MB (20 files of 20 MB and 1,000 small ones), and `container rm` of
# one small file, against `cp` of the same container, the tools alternating run by run. Each
# writes a new file (-o), as cp does; the put is timed on the builder's layout (the whole
# container laid out anew) and on another layout (a byte behind the end: everything stays
# where it is, the new bytes go behind it). Prints the median wall times, their ratio to cp
# and tolvane-cli's peak memory (max RSS). Needs /usr/bin/time and coreutils.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cli=$(realpath "${1:?path to tolvane-cli}")
runs=${2:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-put-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/src/System/big" "$work/src/System/small"
for i in $(seq -w 1 20); do head -c $((20 * 1024 * 1024)) /dev/urandom >"$work/src/System/big/f$i.bin"; done
for i in $(seq -w 1 1000); do head -c $((RANDOM % 4000 + 1)) /dev/urandom >"$work/src/System/small/s$i.bin"; done
head -c 1024 /dev/urandom >"$work/new.bin"
"$cli" -q container pack "$work/src/System" -o "$work/built.cnt" >/dev/null
cp "$work/built.cnt" "$work/other.cnt"
printf 'x' >>"$work/other.cnt"  # no longer the builder's layout
rm -rf "$work/src"
echo "container: $(stat -c %s "$work/built.cnt") bytes"


put_built() { rm -f "$work/out.cnt"; sync; measure "$cli" -q container put "$work/built.cnt" System/new.bin "$work/new.bin" -o "$work/out.cnt"; }
put_other() { rm -f "$work/out.cnt"; sync; measure "$cli" -q container put "$work/other.cnt" System/new.bin "$work/new.bin" -o "$work/out.cnt"; }
rm_built() { rm -f "$work/out.cnt"; sync; measure "$cli" -q container rm "$work/built.cnt" System/small/s0500.bin -o "$work/out.cnt"; }
copy() { rm -f "$work/copy.cnt"; sync; measure cp "$work/built.cnt" "$work/copy.cnt"; }

put_built >/dev/null; copy >/dev/null  # warm the page cache
for f in put_built put_other rm_built copy; do : >"$work/$f"; done
for _ in $(seq "$runs"); do
  put_built >>"$work/put_built"; put_other >>"$work/put_other"; rm_built >>"$work/rm_built"; copy >>"$work/copy"
done

cp_time=$(cut -d' ' -f1 "$work/copy" | median)
echo "runs: $runs; cp of the container: ${cp_time} s"
for f in put_built put_other rm_built; do
  t=$(cut -d' ' -f1 "$work/$f" | median)
  peak=$(cut -d' ' -f2 "$work/$f" | sort -n | tail -1)
  awk -v n="$f" -v t="$t" -v c="$cp_time" -v p="$peak" \
    'BEGIN {printf "%-10s %.2f s, %.2f x cp, peak memory %.1f MiB\n", n, t, t / c, p / 1024}'
done
t=$(cut -d' ' -f1 "$work/put_built" | median)
peak=$(cut -d' ' -f2 "$work/put_built" | sort -n | tail -1)
bench_row "put 1 KB into 400 MB" "cp" "$t" "$cp_time" s "<= 1.5"
bench_row "put peak memory" "64 MiB" "$(awk -v p="$peak" 'BEGIN {print p / 1024}')" 64 MiB "<= 1"
