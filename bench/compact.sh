#!/usr/bin/env bash
# Runs vorlisk with -kiss (and -dot with -d) on benchmark circuits and prints
# a Markdown table of the compact machines: states, KISS2 rows, compact
# transitions, file sizes, run time and peak memory, and whether the number
# of states is the published reachable-state count.
#
#   bench/compact.sh [-t SECONDS] [-b VORLISK] [-d] [CIRCUIT.blif ...]
#
# Without circuits it runs every MCNC circuit and the ISCAS'89 circuits.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
timeout_s=600
vorlisk="$top/build/src/driver/vorlisk"
options="-kiss"
while getopts "t:b:d" opt; do
  case $opt in
    t) timeout_s=$OPTARG ;;
    b) vorlisk=$OPTARG ;;
    d) options="-kiss -dot" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
vorlisk=$(realpath "$vorlisk")

# The circuits: $VORLISK_BENCHMARKS, or a shared/benchmarks folder beside the checkout.
benchmarks=${VORLISK_BENCHMARKS:-}
for candidate in "$top/../shared/benchmarks" "$top/../../shared/benchmarks"; do
  [ -z "$benchmarks" ] && [ -d "$candidate" ] && benchmarks=$candidate
done
if [ $# -eq 0 ]; then
  set -- "$benchmarks"/mcnc/*.blif
  for c in s27 s208 s298 s344 s349 s382 s386 s400 s420 s444 s510 s526 s526n s641 s713 s820 s832 s953 \
           s1196 s1238 s1488 s1494; do
    set -- "$@" "$benchmarks/iscas89/$c.blif"
  done
fi

expected_states() {
  case $1 in
    s27) echo 6 ;; s208) echo 256 ;; s298) echo 218 ;; s344|s349) echo 2625 ;;
    s382|s400|s444) echo 8865 ;; s386) echo 13 ;; s420) echo 65536 ;; s510) echo 47 ;;
    s526|s526n) echo 8868 ;; s641|s713) echo 1544 ;; s820|s832) echo 25 ;; s953) echo 504 ;;
    s1196|s1238) echo 2616 ;; s1488|s1494) echo 48 ;;
    *) echo "" ;;
  esac
}

echo "| circuit | status | states | published | rows (.p) | transitions | .kiss2 bytes | .dot bytes | time (s) | peak memory (MiB) |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for circuit in "$@"; do
  name=$(basename "$circuit" .blif)
  work=$(mktemp -d)
  cp "$circuit" "$work/$name.blif"
  # shellcheck disable=SC2086
  (cd "$work" && /usr/bin/time -f "%e %M" -o time.txt timeout "$timeout_s" "$vorlisk" "$name" $options \
      >progress.txt 2>/dev/null)
  status=$?
  read -r seconds kib < <(tail -n 1 "$work/time.txt")
  states=""; rows=""; transitions=""
  if [ -f "$work/$name.kiss2" ]; then
    states=$(sed -n 's/^\.s //p' "$work/$name.kiss2")
    rows=$(sed -n 's/^\.p //p' "$work/$name.kiss2")
    # One compact transition per (state, next state, outputs) of the rows.
    transitions=$(sed -n '/^[^.]/p' "$work/$name.kiss2" | awk '{print $(NF-2), $(NF-1), $NF}' | sort -u | wc -l)
  fi
  if [ -z "$states" ]; then
    last=$(tr '\r' '\n' <"$work/progress.txt" | grep "FINDING STATES" | tail -n 1)
    [ -n "$last" ] && states=$(echo "$last" | sed 's/FINDING STATES: \([0-9]*\)  REMAIN STATES: \([0-9]*\).*/≥\1 found, \2 queued/')
  fi
  size() { [ -f "$1" ] && stat -c %s "$1" || echo "-"; }
  published=$(expected_states "$name")
  mark=""
  if [ -n "$published" ] && [ "$status" = 0 ] && [ -n "$states" ]; then
    [ "$published" = "$states" ] && mark=" ✓" || mark=" ✗"
  fi
  [ "$status" = 124 ] && status="timeout"
  [ "$status" = 137 ] && status="killed"
  echo "| $name | $status | ${states:--} | ${published:--}$mark | ${rows:--} | ${transitions:--} | $(size "$work/$name.kiss2") | $(size "$work/$name.dot") | $seconds | $((kib / 1024)) |"
  rm -rf "$work"
done
