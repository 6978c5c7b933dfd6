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

# Runs a command under /usr/bin/time; prints "seconds kilobytes" (wall time to the tenth of a
# millisecond, from the shell's clock since time's own has hundredths; peak memory). What the
# command prints goes to $work/out.
measure() {
  local start=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$work/time" "$@" >"$work/out" 2>&1
  local end=$EPOCHREALTIME
  echo "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }') $(cat "$work/time")"
}

# The median of the numbers on standard input, one a line.
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
