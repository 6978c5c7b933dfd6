#!/usr/bin/env bash
# bench/container_vs_tar.sh CLI [RUNS]: packs a tree of 20,000 small files (about 200 MB)
# with `tolvane-cli container pack` and with `tar -cf`, then extracts both, alternating the
# two tools run by run, and prints the median wall times, their ratio and tolvane-cli's
# peak memory against the container's size. Then packs a tree of 6,000 folders holding
# 4,000 files of 2 bytes, where the work is all in the folders. Both tools write a new file
# each run. A container that replaces an existing file is flushed to disk (fsync) before the
# rename; tar never flushes, so "tar -cf + sync" is timed as well. Needs /usr/bin/time, perl
# and coreutils' sync.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cli=$(realpath "${1:?path to tolvane-cli}")
runs=${2:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# 20 folders of 1,000 files, 1 to 20,000 bytes each (10 KB on average), fixed seed.
perl -e '
  srand(1234);
  for my $d (0..19) {
    my $dir = sprintf("%s/src/System/d%02d", $ARGV[0], $d);
    mkdir "$ARGV[0]/src"; mkdir "$ARGV[0]/src/System"; mkdir $dir;
    for my $f (0..999) {
      my $size = 1 + int(rand(20000));
      open(my $out, ">", sprintf("%s/f%04d.bin", $dir, $f)) or die;
      print $out pack("C*", map { int(rand(256)) } 1..$size);
      close $out;
    }
  }' "$work"
echo "tree: $(find "$work/src/System" -type f | wc -l) files, $(du -sb "$work/src/System" | cut -f1) bytes"


# Packing writes a new file each time, as packing a folder usually does.
pack_ours() { rm -f "$work/out.cnt"; sync; measure "$cli" -q container pack "$work/src/System" -o "$work/out.cnt"; }
pack_tar() { rm -f "$work/out.tar"; sync; measure tar -cf "$work/out.tar" -C "$work/src" System; }
pack_tar_sync() {
  rm -f "$work/out2.tar"; sync
  measure sh -c 'tar -cf "$1" -C "$2" System && sync "$1"' sh "$work/out2.tar" "$work/src"
}
extract_ours() { rm -rf "$work/x1"; mkdir "$work/x1"; sync; measure "$cli" -q container extract "$work/out.cnt" --into "$work/x1"; }
extract_tar() { rm -rf "$work/x2"; mkdir "$work/x2"; sync; measure tar -xf "$work/out.tar" -C "$work/x2"; }

pack_ours >/dev/null; pack_tar >/dev/null  # warm the page cache
: >"$work/pack_ours"; : >"$work/pack_tar"; : >"$work/pack_sync"; : >"$work/ext_ours"; : >"$work/ext_tar"
for _ in $(seq "$runs"); do
  pack_ours >>"$work/pack_ours"; pack_tar >>"$work/pack_tar"; pack_tar_sync >>"$work/pack_sync"
  extract_ours >>"$work/ext_ours"; extract_tar >>"$work/ext_tar"
done

size=$(stat -c %s "$work/out.cnt")
po=$(cut -d' ' -f1 "$work/pack_ours" | median); pt=$(cut -d' ' -f1 "$work/pack_tar" | median)
pts=$(cut -d' ' -f1 "$work/pack_sync" | median)
eo=$(cut -d' ' -f1 "$work/ext_ours" | median); et=$(cut -d' ' -f1 "$work/ext_tar" | median)
peak=$(cut -d' ' -f2 "$work/pack_ours" | sort -n | tail -1)
echo "container: $size bytes; runs: $runs"
awk -v o="$po" -v t="$pt" 'BEGIN {printf "pack:    tolvane-cli %.2f s, tar -cf %.2f s, ratio %.2f\n", o, t, o / t}'
awk -v o="$po" -v t="$pts" 'BEGIN {printf "pack:    tolvane-cli %.2f s, tar -cf + sync %.2f s, ratio %.2f\n", o, t, o / t}'
awk -v o="$eo" -v t="$et" 'BEGIN {printf "extract: tolvane-cli %.2f s, tar -xf %.2f s, ratio %.2f\n", o, t, o / t}'
awk -v p="$peak" -v s="$size" 'BEGIN {printf "pack peak memory: %.1f MB, %.2f x the container\n", p / 1024, p * 1024 / s}'
bench_row "pack 20,000 files (200 MB)" "tar -cf" "$po" "$pt" s "<= 0.6"
bench_row "extract them" "tar -xf" "$eo" "$et" s "<= 0.6"
bench_row "pack peak memory, 200 MB" "64 MiB" "$(awk -v p="$peak" 'BEGIN {print p / 1024}')" 64 MiB "<= 1"

# 2,000 folders of two folders of one file: what each folder costs.
for i in $(seq 1 2000); do mkdir -p "$work/folders/System/a$i/x" "$work/folders/System/a$i/y"; done
for i in $(seq 1 2000); do echo x >"$work/folders/System/a$i/x/f"; echo y >"$work/folders/System/a$i/y/g"; done
folders_ours() { rm -f "$work/f.cnt"; sync; measure "$cli" -q container pack "$work/folders/System" -o "$work/f.cnt"; }
folders_tar() { rm -f "$work/f.tar"; sync; measure tar -cf "$work/f.tar" -C "$work/folders" System; }
folders_ours >/dev/null; folders_tar >/dev/null
: >"$work/folders_ours"; : >"$work/folders_tar"
for _ in $(seq "$runs"); do folders_ours >>"$work/folders_ours"; folders_tar >>"$work/folders_tar"; done
fo=$(cut -d' ' -f1 "$work/folders_ours" | median); ft=$(cut -d' ' -f1 "$work/folders_tar" | median)
awk -v o="$fo" -v t="$ft" 'BEGIN {printf "pack 6,000 folders: tolvane-cli %.2f s, tar -cf %.2f s, ratio %.2f\n", o, t, o / t}'
bench_row "pack 6,000 folders, 4,000 files of 2 bytes" "tar -cf" "$fo" "$ft" s ""
