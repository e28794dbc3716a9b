#!/usr/bin/env bash
# Runs vorlisk -count on benchmark circuits and prints a Markdown table: the
# number of reachable states, the image steps, whether the count is the
# published one, run time and peak memory.
#
#   bench/count.sh [-t SECONDS] [-b VORLISK] [-o OPTIONS] [-s] [CIRCUIT.blif ...]
#
# -o adds options to each run (such as -full); -s converts each circuit to
# the subset first (bench/to-subset.sh), for BLIF files as distributed.
# Without circuits it runs every MCNC and ISCAS'89 circuit of the benchmark
# folder, then the files of its real-blif folder converted to the subset.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
timeout_s=600
vorlisk="$top/build/src/driver/vorlisk"
extra=""
convert=0
while getopts "t:b:o:s" opt; do
  case $opt in
    t) timeout_s=$OPTARG ;;
    b) vorlisk=$OPTARG ;;
    o) extra=$OPTARG ;;
    s) convert=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
vorlisk=$(realpath "$vorlisk")

. "$top/bench/circuits-common.sh"
converted=$(mktemp -d)
trap 'rm -rf "$converted"' EXIT
if [ $# -eq 0 ]; then
  set -- "$benchmarks"/mcnc/*.blif "$benchmarks"/iscas89/*.blif
  # The real BLIF files, converted (the hierarchical one is left out: the
  # subset has no .subckt).
  for real in "$benchmarks"/../real-blif/*.blif; do
    [ -f "$real" ] || continue
    grep -q '^\.subckt' "$real" && continue
    "$top/bench/to-subset.sh" "$real" >"$converted/$(basename "$real")"
    set -- "$@" "$converted/$(basename "$real")"
  done
fi

echo "| circuit | status | reachable states | published | image steps | time (s) | peak memory (MiB) |"
echo "|---|---:|---:|---:|---:|---:|---:|"
for circuit in "$@"; do
  if [ "$convert" = 1 ]; then
    "$top/bench/to-subset.sh" "$circuit" >"$converted/$(basename "$circuit")"
    circuit="$converted/$(basename "$circuit")"
  fi
  # shellcheck disable=SC2086
  run_circuit "$circuit" -count $extra
  count=$(tr '\r' '\n' <"$work/progress.txt" | sed -n 's/^REACHABLE STATES: //p')
  steps=$(tr '\r' '\n' <"$work/progress.txt" | sed -n 's/^IMAGE STEPS: //p')
  if [ -z "$steps" ]; then
    # An unfinished count shows the last image step it finished.
    steps=$(tr '\r' '\n' <"$work/progress.txt" | sed -n 's/^COUNTING STATES: IMAGE STEP \([0-9]*\).*/≥\1/p' | tail -n 1)
  fi
  published=$(expected_states "$name")
  if [ -n "$published" ] && [ -n "$count" ]; then
    [ "$published" = "$count" ] && published="$published ✓" || published="$published ✗"
  fi
  [ "$status" = 124 ] && status="timeout"
  [ "$status" = 137 ] && status="killed"
  echo "| $name | $status | ${count:--} | ${published:--} | ${steps:--} | $seconds | $((kib / 1024)) |"
  rm -rf "$work"
done
