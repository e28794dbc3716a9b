#!/bin/sh
# Times the whole-circuit count (-full -count) of every design of tests/designs with the
# built tool, and the reachability of the ABC package (berkeley-abc) where it is installed.
# Both count from the initial values of the BLIF latches (0 for INIT 2).
# Usage: tests/designs/tools/count-all.sh [-b VORLISK] [-t SECONDS] [NAME ...]
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
bin=$here/../../build/src/driver/vorlisk
limit=60
while [ $# -gt 0 ]; do
  case "$1" in
    -b) bin=$2; shift 2 ;;
    -t) limit=$2; shift 2 ;;
    *) break ;;
  esac
done
[ $# -eq 0 ] && set -- $(cd "$here" && for d in */; do d=${d%/}; [ -f "$d/$d.blif" ] && echo "$d"; done)
printf '%-18s %7s %6s %20s %8s %7s %20s %7s\n' design latches inputs vorlisk steps seconds abc seconds
for name in "$@"; do
  blif=$here/$name/$name.blif
  latches=$(grep -c '^\.latch' "$blif")
  # inputs of the machine: the declared ones but the clock of the latches
  clock=$(awk '$1 == ".latch" && NF >= 5 { print $5; exit }' "$blif")
  inputs=$(awk -v clock="$clock" '$1 == ".inputs" { for (i = 2; i <= NF; i++) if ($i != clock) n++ } END { print n + 0 }' "$blif")
  t0=$(date +%s.%N)
  res=$(cd "$here/$name" && timeout "$limit" "$bin" "$name" -full -count 2>/dev/null | tr '\r' '\n') || true
  t1=$(date +%s.%N)
  rm -f "$here/$name/$name.log"
  out=$(echo "$res" | sed -n 's/^REACHABLE STATES: //p')
  steps=$(echo "$res" | sed -n 's/^IMAGE STEPS: //p')
  [ -n "$out" ] || { out="(over ${limit}s)"; steps=-; }
  abc="-"; t3=$t1
  if command -v berkeley-abc >/dev/null 2>&1; then
    abc=$(timeout "$limit" berkeley-abc -c "read_blif $blif; strash; reach -v -y -F 100000000 -B 10000000" 2>/dev/null \
          | sed -n '/^Reachability analysis completed/{n;s/^Reachable states = \([0-9.e+]*\)\..*/\1/p;}') || true
    t3=$(date +%s.%N)
    [ -n "$abc" ] || abc="(none in ${limit}s)"
  fi
  printf '%-18s %7s %6s %20s %8s %7.2f %20s %7.2f\n' "$name" "$latches" "$inputs" "$out" "$steps" \
    "$(echo "$t1 - $t0" | bc)" "$abc" "$(echo "$t3 - $t1" | bc)"
done
