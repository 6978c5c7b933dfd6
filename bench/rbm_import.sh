#!/usr/bin/env bash
# bench/rbm_import.sh CLI [RUNS]: an RBM archive of 436 unpacked 16-bit images of 240 x 320
# (67 MB) gets 300 changed pictures back in one `tolvane-cli rbm import -o`: every picture
# read, compared with its image, encoded, and the archive spliced and written once (flushed
# to disk, since the output exists after the first run). The pictures are the export of an
# archive of the same layout whose pixels differ. Prints the median wall time and the peak
# memory, next to a plain `cp` of the archive with `sync`. Needs /usr/bin/time and perl.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cli=$(realpath "${1:?path to tolvane-cli}")
runs=${2:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# $dir/$name: image i holds the pixel words ((x + y + i + shift) * 0x0841) & 0xFFDF.
archive() {
  perl -e '
    my ($path, $shift, $count, $w, $h) = ($ARGV[0], $ARGV[1], 436, 240, 320);
    my $words = pack("v*", map { ($_ * 0x0841) & 0xFFDF } 0 .. $w + $h + $count + $shift);
    my $size = $w * $h * 2;
    open(my $rbm, ">", $path) or die;
    binmode $rbm;
    print $rbm pack("V3", 0, 256, $count);
    my $at = 12 + 16 * $count;
    for my $i (0 .. $count - 1) { print $rbm pack("V4", 256, 0, $at + $i * (40 + $size), 40 + $size); }
    for my $i (0 .. $count - 1) {
      print $rbm pack("V10", $i, $i, $size, 0, $w, $h, 16, 0, 0, 28),
                 join("", map { substr($words, ($_ + $i + $shift) * 2, $w * 2) } 0 .. $h - 1);
    }' "$1" "$2"
}
archive "$work/icons.rbm" 0
mkdir "$work/edited" "$work/pictures"
archive "$work/edited/icons.rbm" 7
"$cli" -q rbm export "$work/edited/icons.rbm" --into "$work/pictures"
rm -f "$work"/pictures/icons{301..436}.BMP
echo "archive: $(stat -c %s "$work/icons.rbm") bytes, 436 images of 240 x 320;" \
  "$(ls "$work/pictures" | wc -l) changed pictures"


ours() { measure "$cli" -q rbm import "$work/icons.rbm" "$work/pictures" -o "$work/out.rbm"; }
copy() { measure sh -c 'cp "$1" "$2" && sync "$2"' sh "$work/icons.rbm" "$work/copy.rbm"; }

ours >/dev/null  # warms the page cache; out.rbm exists from now on
grep -q "^300 replaced, 136 unchanged" "$work/out" || { cat "$work/out"; exit 1; }
: >"$work/ours"; : >"$work/copy"
for _ in $(seq "$runs"); do
  ours >>"$work/ours"
  copy >>"$work/copy"
done

o=$(cut -d' ' -f1 "$work/ours" | median)
c=$(cut -d' ' -f1 "$work/copy" | median)
peak=$(cut -d' ' -f2 "$work/ours" | sort -n | tail -1)
echo "runs: $runs, load average: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v o="$o" -v p="$peak" 'BEGIN {printf "tolvane-cli rbm import: %.2f s, peak memory %.1f MB\n", o, p / 1024}'
awk -v c="$c" 'BEGIN {printf "cp + sync of the archive: %.2f s\n", c}'
bench_row "rbm import of 300 pictures into 67 MB" "1 s" "$o" 1 s "<= 1"
