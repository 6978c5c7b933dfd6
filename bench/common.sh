# Sourced by the bench scripts: timing, medians and the rows of the table scripts/bench prints.
#
# bench_row WORK PEER OURS THEIRS UNIT GOAL: a line "row: ..." with the two figures, their
# ratio OURS / THEIRS and whether it meets GOAL ("<= 0.6", ">= 0.5"; "" for none).
bench_row() {
  awk -v work="$1" -v peer="$2" -v ours="$3" -v theirs="$4" -v unit="$5" -v goal="$6" 'BEGIN {
    ratio = ours / theirs
    split(goal, g, " ")
    held = goal == "" ? "" : (g[1] == "<=" ? ratio <= g[2] : ratio >= g[2]) ? "yes" : "no"
    printf "row: %s|%s|%.3g %s|%.3g %s|%.2f|%s|%s\n", work, peer, ours, unit, theirs, unit, ratio, goal, held
  }'
}

# Runs a command under /usr/bin/time; prints "seconds kilobytes" (wall time, peak memory).
# The time is taken in microseconds by a shell between /usr/bin/time and the command, from
# its start to its end as time's own %e does, which has only hundredths; the peak is the
# larger of that shell's (about 4 MB) and the command's. What the command prints goes to
# $work/out.
measure() {
  # EPOCHREALTIME without its decimal point, whatever the locale's: microseconds.
  /usr/bin/time -f "%M" -o "$work/time" bash -c 'start=${EPOCHREALTIME/[^0-9]/}; "${@:2}"; status=$?
    echo $((${EPOCHREALTIME/[^0-9]/} - start)) >"$1"; exit $status' bash "$work/took" "$@" >"$work/out" 2>&1
  local took
  took=$(<"$work/took")
  printf '%d.%06d %s\n' $((took / 1000000)) $((took % 1000000)) "$(cat "$work/time")"
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
