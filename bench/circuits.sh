#!/usr/bin/env bash
# Runs vorlisk with -doc -oc -tessel on benchmark circuits and prints a
# Markdown table: states, transitions, output sizes, run time and peak memory,
# and whether the number of states is the published reachable-state count.
#
#   bench/circuits.sh [-t SECONDS] [-b VORLISK] [CIRCUIT.blif ...]
#
# Without circuits it runs the regular set: every MCNC circuit and the
# ISCAS'89 circuits whose exploration completes in minutes.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
timeout_s=3600
vorlisk="$top/build/src/driver/vorlisk"
while getopts "t:b:" opt; do
  case $opt in
    t) timeout_s=$OPTARG ;;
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

echo "| circuit | status | states | published | transitions | .doc bytes | .oc bytes | .tsl bytes | time (s) | peak memory (MiB) |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|"
for circuit in "$@"; do
  run_circuit "$circuit" -doc -oc -tessel
  states=""; transitions=""
  if [ -f "$work/$name.oc" ]; then
    states=$(sed -n 's/^states: //p' "$work/$name.oc")
    [ -n "$states" ] && states=$((states - 1))
  fi
  [ -f "$work/$name.doc" ] && transitions=$(sed -n "s/^nombre de transitions: //p" "$work/$name.doc")
  # A run that did not finish shows how far the exploration got.
  settle_states
  echo "| $name | $status | ${states:--} | ${published:--} | ${transitions:--} | $(size "$work/$name.doc") | $(size "$work/$name.oc") | $(size "$work/$name.tsl") | $seconds | $((kib / 1024)) |"
  rm -rf "$work"
done
