#!/usr/bin/env bash
# bench/rbm_export_vs_ffmpeg.sh CLI [RUNS]: an RBM archive of 300 unpacked 16-bit images of
# 240 x 320 (46 MB) is exported to 300 BMP files by `tolvane-cli rbm export`, and the same
# 300 frames, concatenated raw, are decoded to 300 BMP files by
# `ffmpeg -f rawvideo -pix_fmt rgb565le` (both write 16-bit BMPs with bit-field masks). The
# tools alternate run by run; prints the median wall times and their ratio. Without ffmpeg
# only tolvane-cli is timed. Needs /usr/bin/time and perl.
set -euo pipefail
source "$(dirname "$0")/common.sh"
cli=$(realpath "${1:?path to tolvane-cli}")
runs=${2:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/tolvane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Image i holds the pixel words ((x + y + i) * 0x0841) & 0xFFDF, rows from the top.
perl -e '
  my ($dir, $count, $w, $h) = ($ARGV[0], 300, 240, 320);
  my $words = pack("v*", map { ($_ * 0x0841) & 0xFFDF } 0 .. $w + $h + $count);
  my $size = $w * $h * 2;
  open(my $rbm, ">", "$dir/frames.rbm") or die;
  open(my $raw, ">", "$dir/frames.raw") or die;
  binmode $rbm; binmode $raw;
  print $rbm pack("V3", 0, 256, $count);
  my $at = 12 + 16 * $count;
  for my $i (0 .. $count - 1) { print $rbm pack("V4", 256, 0, $at + $i * (40 + $size), 40 + $size); }
  for my $i (0 .. $count - 1) {
    my $pixels = join("", map { substr($words, ($_ + $i) * 2, $w * 2) } 0 .. $h - 1);
    print $rbm pack("V10", $i, $i, $size, 0, $w, $h, 16, 0, 0, 28), $pixels;
    print $raw $pixels;
  }' "$work"
echo "archive: $(stat -c %s "$work/frames.rbm") bytes, 300 images of 240 x 320"

fresh() { rm -rf "$work/$1"; mkdir "$work/$1"; sync; }

ours() { fresh out1; measure "$cli" -q rbm export "$work/frames.rbm" --into "$work/out1"; }
theirs() {
  fresh out2
  measure ffmpeg -v error -f rawvideo -pix_fmt rgb565le -s 240x320 -i "$work/frames.raw" -c:v bmp "$work/out2/f%d.bmp"
}

have_ffmpeg=$(command -v ffmpeg >/dev/null && echo yes || echo no)
ours >/dev/null
[ "$have_ffmpeg" = yes ] && theirs >/dev/null  # warm the page cache
: >"$work/ours"; : >"$work/theirs"
for _ in $(seq "$runs"); do
  ours >>"$work/ours"
  [ "$have_ffmpeg" = yes ] && theirs >>"$work/theirs"
done
[ "$(ls "$work/out1" | wc -l)" -eq 300 ] || { echo "tolvane-cli wrote $(ls "$work/out1" | wc -l) files"; exit 1; }

o=$(cut -d' ' -f1 "$work/ours" | median)
peak=$(cut -d' ' -f2 "$work/ours" | sort -n | tail -1)
echo "runs: $runs"
awk -v o="$o" -v p="$peak" 'BEGIN {printf "tolvane-cli rbm export: %.2f s, peak memory %.1f MB\n", o, p / 1024}'
if [ "$have_ffmpeg" = yes ]; then
  [ "$(ls "$work/out2" | wc -l)" -eq 300 ] || { echo "ffmpeg wrote $(ls "$work/out2" | wc -l) files"; exit 1; }
  t=$(cut -d' ' -f1 "$work/theirs" | median)
  awk -v o="$o" -v t="$t" 'BEGIN {printf "ffmpeg -f rawvideo:    %.2f s, ratio %.2f\n", t, o / t}'
  bench_row "rbm export of 300 pictures" "ffmpeg" "$o" "$t" s ""
else
  echo "ffmpeg is not installed: no comparison"
fi
