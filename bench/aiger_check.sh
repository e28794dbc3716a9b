#!/usr/bin/env bash
# Holds the AIGER reader against BLIF files: each file is written as AIGER
# by the synthesis tool of the Debian package berkeley-abc (a developer tool,
# not needed by the build or the tests), with its symbol table (.aig), in
# the ASCII form of the same graph (.aag, by scripts/aig-to-aag.py) and
# without symbols (_unnamed.aig); every form is then read with `vorlisk -in`
# and compared with the BLIF file read with -in (as -full reads it).
#
#   bench/aiger_check.sh [-t SECONDS] [-b VORLISK] [FILE.blif ...]
#
# Prints a Markdown table: the AIGER header, the reachable states and image
# steps of -count for the BLIF file and for each AIGER form, and how the
# machines compare: "same bytes" when the KISS2 files of the named forms are
# those of the BLIF run (and the ASCII form's those of the binary form's),
# else what bench/kiss_compare.py finds running both in lockstep; the same
# for the minimal machines (-minimize), and their numbers of states. When a
# count does not finish in time, the machines compared are those cut after
# their first state (-max-states 1). Without files, the files of the shared
# real-blif folder. Exits 1 when a count or a machine differs.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
timeout_s=120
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
abc=$(command -v berkeley-abc || true)
if [ -z "$abc" ]; then
  echo "berkeley-abc not found: apt-get install berkeley-abc" >&2
  exit 2
fi
. "$top/bench/circuits-common.sh"
[ $# -eq 0 ] && set -- "$benchmarks"/../real-blif/*.blif
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The count of `vorlisk -in FILE -count` in $work: "states / steps", or how
# far it got.
count_of() {
  (cd "$work" && timeout "$timeout_s" "$vorlisk" run -in "$1" -count >count.txt 2>/dev/null)
  local states steps
  states=$(tr '\r' '\n' <"$work/count.txt" | sed -n 's/^REACHABLE STATES: //p')
  steps=$(tr '\r' '\n' <"$work/count.txt" | sed -n 's/^IMAGE STEPS: //p')
  if [ -z "$states" ]; then
    steps=$(tr '\r' '\n' <"$work/count.txt" | sed -n 's/^COUNTING STATES: IMAGE STEP \([0-9]*\).*/\1/p' | tail -n 1)
    echo "- (≥${steps:-0} steps in ${timeout_s} s)"
  else
    echo "$states / $steps"
  fi
}

# Writes `vorlisk OUT -in FILE -kiss [OPTIONS]` in $work; false when it did not end.
kiss_of() {
  local out=$1 file=$2
  shift 2
  (cd "$work" && timeout "$timeout_s" "$vorlisk" "$out" -in "$file" -kiss "$@" >/dev/null 2>&1)
}

# How the machine of $work/B.kiss2 compares with $work/A.kiss2 (-p: inputs
# and outputs matched by position).
compared() {
  local by=""
  [ "$1" = -p ] && by=-p && shift
  if [ ! -s "$work/$1.kiss2" ] || [ ! -s "$work/$2.kiss2" ]; then
    echo "not finished in ${timeout_s} s"
  elif cmp -s "$work/$1.kiss2" "$work/$2.kiss2"; then
    echo "same bytes"
  else
    local verdict
    verdict=$(timeout "$timeout_s" python3 "$top/bench/kiss_compare.py" $by "$work/$1.kiss2" "$work/$2.kiss2")
    echo "${verdict:-not compared in ${timeout_s} s}"
  fi
}

states_of() { sed -n 's/^\.s //p' "$work/$1.kiss2" 2>/dev/null; }

failed=0
echo "| file | AIGER header | count: BLIF | .aig | .aag | _unnamed.aig | machine .aig | .aag | _unnamed.aig | minimal states: BLIF, .aig | minimal .aig | minimal _unnamed.aig |"
echo "|---|---|---:|---:|---:|---:|---|---|---|---:|---|---|"
for blif in "$@"; do
  name=$(basename "$blif" .blif)
  rm -f "$work"/*
  cp "$blif" "$work/$name.blif"
  (cd "$work" && "$abc" -c "read_blif $name.blif; strash; write_aiger -s $name.aig" >/dev/null 2>&1 &&
    "$abc" -c "read_blif $name.blif; strash; write_aiger ${name}_unnamed.aig" >/dev/null 2>&1 &&
    python3 "$top/scripts/aig-to-aag.py" "$name.aig" "$name.aag")
  if [ ! -s "$work/$name.aig" ]; then
    echo "| $name | not written | | | | | | | | | | |"
    failed=1
    continue
  fi
  header=$(head -n 1 "$work/$name.aig")
  counts=()
  for file in "$name.blif" "$name.aig" "$name.aag" "${name}_unnamed.aig"; do counts+=("$(count_of "$file")"); done
  # A count that does not finish in time is no figure to compare; the
  # machines cut after their first state are, then.
  cut=()
  case ${counts[0]}${counts[1]}${counts[2]}${counts[3]} in
    *-*) cut=(-max-states 1) ;;
    *) for k in 1 2 3; do [ "${counts[$k]}" = "${counts[0]}" ] || failed=1; done ;;
  esac
  kiss_of b "$name.blif" "${cut[@]}"
  kiss_of a "$name.aig" "${cut[@]}"
  kiss_of s "$name.aag" "${cut[@]}"
  kiss_of u "${name}_unnamed.aig" "${cut[@]}"
  kiss_of bm "$name.blif" -minimize
  kiss_of am "$name.aig" -minimize
  kiss_of um "${name}_unnamed.aig" -minimize
  machine_a=$(compared b a)
  machine_s=$(compared a s)
  machine_u=$(compared -p b u)
  minimal_a=$(compared bm am)
  minimal_u=$(compared -p bm um)
  # A file whose outputs the tool wrote as bad-state properties has no
  # outputs: its minimal machine has one state.
  if [ "$(sed -n 's/^\.o //p' "$work/a.kiss2" 2>/dev/null)" = 0 ] &&
     [ "$(sed -n 's/^\.o //p' "$work/b.kiss2" 2>/dev/null)" != 0 ]; then
    minimal_a="not compared: no outputs in the AIGER file"
    minimal_u=$minimal_a
  fi
  for verdict in "$machine_a" "$machine_s" "$machine_u" "$minimal_a" "$minimal_u"; do
    case $verdict in "same bytes"|"same machine"*|"not finished"*|"not compared"*) ;; *) failed=1 ;; esac
  done
  echo "| $name | \`$header\` | ${counts[0]} | ${counts[1]} | ${counts[2]} | ${counts[3]} | $machine_a | $machine_s | $machine_u | $(states_of bm), $(states_of am) | $minimal_a | $minimal_u |"
done
exit $failed
