#!/usr/bin/env bash
# Runs vorlisk with -doc -oc -tessel on benchmark circuits and prints a
# Markdown table: states, transitions, output sizes, run time and peak memory
# (also per state and per transition), and whether the number of states is the
# published reachable-state count.
#
#   bench/circuits.sh [-t SECONDS] [-r RUNS] [-b VORLISK] [CIRCUIT.blif ...]
#
# With -r, each circuit runs RUNS times and the table shows the median time
# and the median peak memory.
#
# Without circuits it runs the regular set: every MCNC circuit and the
# ISCAS'89 circuits whose exploration completes in minutes.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
timeout_s=3600
runs=1
vorlisk="$top/build/src/driver/vorlisk"
while getopts "t:r:b:" opt; do
  case $opt in
    t) timeout_s=$OPTARG ;;
    r) runs=$OPTARG ;;
    b) vorlisk=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
vorlisk=$(realpath "$vorlisk")

. "$top/bench/circuits-common.sh"
if [ $# -eq 0 ]; then
  set -- "$benchmarks"/mcnc/*.blif
  for c in s27 s208 s298 s344 s349 s382 s386 s400 s444 s510 s526 s526n s820 s832 s953 s1488 s1494; do
    set -- "$@" "$benchmarks/iscas89/$c.blif"
  done
fi

# Peak memory divided by a count, in the unit's 1024ths ("-" without a count).
per() { [ -n "$2" ] && [ "$2" -gt 0 ] 2>/dev/null && awk -v k="$1" -v n="$2" 'BEGIN { printf "%.1f", k * 1024 / n }' || echo "-"; }

echo "| circuit | status | states | published | transitions | .doc bytes | .oc bytes | .tsl bytes | time (s) | peak memory (MiB) | memory per state (KiB) | memory per transition (bytes) |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for circuit in "$@"; do
  times=""; peaks=""
  for ((run = 1; run <= runs; run++)); do
    [ "$run" -gt 1 ] && rm -rf "$work"
    run_circuit "$circuit" -doc -oc -tessel
    times+="$seconds"$'\n'; peaks+="$kib"$'\n'
  done
  seconds=$(printf "%s" "$times" | median); kib=$(printf "%s" "$peaks" | median)
  states=""; transitions=""
  if [ -f "$work/$name.oc" ]; then
    states=$(sed -n 's/^states: //p' "$work/$name.oc")
    [ -n "$states" ] && states=$((states - 1))
  fi
  [ -f "$work/$name.doc" ] && transitions=$(sed -n "s/^nombre de transitions: //p" "$work/$name.doc")
  # A run that did not finish shows how far the exploration got.
  settle_states
  per_state="-"; [[ "$states" =~ ^[0-9]+$ ]] && per_state=$(per "$kib" "$states" | awk '{ printf "%.1f", $1 / 1024 }')
  per_transition=$(per "$kib" "$transitions")
  echo "| $name | $status | ${states:--} | ${published:--} | ${transitions:--} | $(size "$work/$name.doc") | $(size "$work/$name.oc") | $(size "$work/$name.tsl") | $seconds | $((kib / 1024)) | $per_state | $per_transition |"
  rm -rf "$work"
done
