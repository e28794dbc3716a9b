#!/usr/bin/env bash
# Runs vorlisk with -kiss -minimize on benchmark circuits and prints a
# Markdown table of the minimal machines: the states before and after (from
# the last line of standard output), the anchor count of minimal states where
# one is known, the KISS2 rows of the compact machine (a run with -kiss alone)
# and of the minimal machine, and the wall-clock time, processor time (user
# and system) and peak memory of the -minimize run.
#
#   bench/minimize.sh [-t SECONDS] [-b VORLISK] [-r RUNS] [-n] [CIRCUIT.blif ...]
#
#   -r  runs of -minimize per circuit: the table shows the medians
#   -n  no run with -kiss alone (the rows before are not shown)
#
# Without circuits it runs every MCNC circuit and the ISCAS'89 circuits that
# finish in minutes.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
timeout_s=600
vorlisk="$top/build/src/driver/vorlisk"
runs=1
plain=1
while getopts "t:b:r:n" opt; do
  case $opt in
    t) timeout_s=$OPTARG ;;
    b) vorlisk=$OPTARG ;;
    r) runs=$OPTARG ;;
    n) plain=0 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
vorlisk=$(realpath "$vorlisk")

. "$top/bench/circuits-common.sh"
if [ $# -eq 0 ]; then
  set -- "$benchmarks"/mcnc/*.blif
  for c in s27 s208 s298 s344 s349 s382 s386 s400 s420 s444 s510 s526 s526n s820 s832 s953 s1196 s1238 \
           s1488 s1494; do
    set -- "$@" "$benchmarks/iscas89/$c.blif"
  done
fi

# Minimal state counts found independently: a refinement over every input
# vector where a circuit has at most 16 inputs, else another minimiser.
anchor_minimal() {
  case $1 in
    s27) echo 5 ;; s298) echo 135 ;; s344|s349) echo 1801 ;; s382|s400|s444) echo 8865 ;;
    s526) echo 8868 ;; tbk) echo 16 ;; scf) echo 94 ;; bbara) echo 7 ;; train11) echo 9 ;;
    lion9) echo 5 ;; ex1) echo 18 ;;
    *) echo "" ;;
  esac
}

echo "| circuit | status | states | minimal | anchor | rows before | rows after | time (s) | processor (s) | peak memory (MiB) |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for circuit in "$@"; do
  name=$(basename "$circuit" .blif)
  work=$(mktemp -d)
  cp "$circuit" "$work/$name.blif"
  rows_before="-"
  if [ "$plain" = 1 ]; then
    (cd "$work" && timeout "$timeout_s" "$vorlisk" "$name" -kiss >/dev/null 2>&1)
    [ -f "$work/$name.kiss2" ] && rows_before=$(sed -n 's/^\.p //p' "$work/$name.kiss2")
    rm -f "$work/$name.kiss2"
  fi
  : >"$work/times.txt"
  for ((r = 0; r < runs; ++r)); do
    (cd "$work" && /usr/bin/time -f "%e %U %S %M" -o time.txt timeout "$timeout_s" "$vorlisk" "$name" -kiss -minimize \
        >progress.txt 2>/dev/null)
    status=$?
    tail -n 1 "$work/time.txt" >>"$work/times.txt"
  done
  seconds=$(awk '{ print $1 }' "$work/times.txt" | median)
  processor=$(awk '{ printf "%.2f\n", $2 + $3 }' "$work/times.txt" | median)
  kib=$(awk '{ print $4 }' "$work/times.txt" | median)
  counts=$(tr '\r' '\n' <"$work/progress.txt" | sed -n 's/^MINIMIZATION: \([0-9]*\) STATES -> \([0-9]*\) STATES$/\1 \2/p')
  states=${counts% *}
  minimal=${counts#* }
  [ -z "$counts" ] && { states=$(progress_reached "$work/progress.txt"); minimal="-"; }
  rows_after="-"
  [ -f "$work/$name.kiss2" ] && rows_after=$(sed -n 's/^\.p //p' "$work/$name.kiss2")
  anchor=$(anchor_minimal "$name")
  if [ -n "$anchor" ] && [ "$status" = 0 ]; then
    [ "$anchor" = "$minimal" ] && anchor="$anchor ✓" || anchor="$anchor ✗"
  fi
  [ "$status" = 124 ] && status="timeout"
  [ "$status" = 137 ] && status="killed"
  echo "| $name | $status | ${states:--} | ${minimal:--} | ${anchor:--} | $rows_before | $rows_after | $seconds | $processor | $((kib / 1024)) |"
  rm -rf "$work"
done
