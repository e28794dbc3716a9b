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
    d) options="-kiss -dot -dot-large" ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
vorlisk=$(realpath "$vorlisk")

. "$top/bench/circuits-common.sh"
if [ $# -eq 0 ]; then
  set -- "$benchmarks"/mcnc/*.blif
  for c in s27 s208 s298 s344 s349 s382 s386 s400 s420 s444 s510 s526 s526n s641 s713 s820 s832 s953 \
           s1196 s1238 s1488 s1494; do
    set -- "$@" "$benchmarks/iscas89/$c.blif"
  done
fi

echo "| circuit | status | states | published | rows (.p) | transitions | .kiss2 bytes | .dot bytes | time (s) | peak memory (MiB) |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for circuit in "$@"; do
  # shellcheck disable=SC2086
  run_circuit "$circuit" $options
  states=""; rows=""; transitions=""
  if [ -f "$work/$name.kiss2" ]; then
    states=$(sed -n 's/^\.s //p' "$work/$name.kiss2")
    rows=$(sed -n 's/^\.p //p' "$work/$name.kiss2")
    # One compact transition per (state, next state, outputs) of the rows.
    transitions=$(sed -n '/^[^.]/p' "$work/$name.kiss2" | awk '{print $(NF-2), $(NF-1), $NF}' | sort -u | wc -l)
  fi
  # A run that did not finish shows how far the exploration got.
  settle_states
  echo "| $name | $status | ${states:--} | ${published:--} | ${rows:--} | ${transitions:--} | $(size "$work/$name.kiss2") | $(size "$work/$name.dot") | $seconds | $((kib / 1024)) |"
  rm -rf "$work"
done
