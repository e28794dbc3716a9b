#!/bin/sh
# Times the whole-circuit count of every design of tests/designs with the built tool,
# and with the reachability of the ABC package (berkeley-abc) where it is installed.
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
printf '%-18s %8s %8s %26s %8s %26s %8s\n' design latches inputs vorlisk seconds abc seconds
for name in "$@"; do
  blif=$here/$name/$name.blif
  latches=$(grep -c '^\.latch' "$blif")
  inputs=$(grep '^\.inputs' "$blif" | wc -w)
  inputs=$((inputs - $(grep -c '^\.inputs' "$blif")))
  t0=$(date +%s.%N)
  out=$(cd "$here/$name" && timeout "$limit" "$bin" "$name" -full -count 2>/dev/null | tr '\r' '\n' | sed -n 's/^REACHABLE STATES: //p') || true
  t1=$(date +%s.%N)
  rm -f "$here/$name/$name.log"
  [ -n "$out" ] || out="(over ${limit}s)"
  abc="-"; t3=$t1
  if command -v berkeley-abc >/dev/null 2>&1; then
    abc=$(timeout "$limit" berkeley-abc -c "read_blif $blif; strash; reach -v -y -F 100000000 -B 10000000" 2>/dev/null \
          | sed -n '/^Reachability analysis completed/{n;s/^Reachable states = \([0-9.e+]*\)\..*/\1/p;}') || true
    t3=$(date +%s.%N)
    [ -n "$abc" ] || abc="(none in ${limit}s)"
  fi
  printf '%-18s %8s %8s %26s %8.2f %26s %8.2f\n' "$name" "$latches" "$inputs" "$out" \
    "$(echo "$t1 - $t0" | bc)" "$abc" "$(echo "$t3 - $t1" | bc)"
done
