#!/usr/bin/env bash
# Runs vorlisk on generated inputs that are wide, long or deep, and prints a
# Markdown table: exit status, run time and peak memory per case and stack
# size. Every run is limited to 2 GiB of address space and to a time limit
# (status 124 when it is reached).
#
#   bench/robustness.sh [-t SECONDS] [-b VORLISK] [-s "8192 1024"] [CASE ...]
#
# Cases (all by default), run with -doc -oc -tessel unless said otherwise:
#   gate24 gate60 gate4998    an AND gate of that many inputs
#   ident40k ident1m          a model named by that many characters
#   input100k                 an input named by 100,000 characters
#   chain200k                 a chain of 200,000 buffers
#   cover20k                  one .names of 20,000 inputs and two random rows
#   latch20k                  the same rows (and the latch) feeding a latch
#                             whose value is the output
#   rows1m                    one .names of 1,000,000 random rows over 47 inputs
#   minterms1m                1,000,000 rows over 47 inputs whose function has
#                             a small diagram (the first 20 inputs below 10^6)
# The last four run as designed but without files (the designed files of
# 20,000 inputs grow with the square of the inputs); a suffix -full or -kiss
# runs them with that option instead (cover20k-kiss, rows1m-full, ...).
# -s gives the stack sizes in KiB to run each case with.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
timeout_s=600
vorlisk="$top/build/src/driver/vorlisk"
stacks="8192 1024"
while getopts "t:b:s:" opt; do
  case $opt in
    t) timeout_s=$OPTARG ;;
    b) vorlisk=$OPTARG ;;
    s) stacks=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
vorlisk=$(realpath "$vorlisk")
[ $# -eq 0 ] && set -- gate24 gate60 gate4998 ident40k ident1m input100k chain200k \
  cover20k cover20k-full cover20k-kiss latch20k latch20k-kiss rows1m rows1m-full minterms1m minterms1m-full

# A model with one .names of n inputs whose only row is all ones: an AND gate.
gate() {
  local n=$1
  echo ".model gate$n"
  printf '.inputs'; for ((i = 0; i < n; ++i)); do printf ' i%d' "$i"; done; echo
  echo ".outputs o"
  printf '.names'; for ((i = 0; i < n; ++i)); do printf ' i%d' "$i"; done; echo " o"
  printf '%*s' "$n" '' | tr ' ' 1; echo " 1"
  echo ".end"
}

# A model named by one identifier of n characters.
ident() {
  printf '.model m'; printf '%*s' "$(($1 - 1))" '' | tr ' ' x; echo
  printf '.inputs a\n.outputs o\n.names a o\n1 1\n.end\n'
}

# A buffer whose input name has n characters.
input_name() {
  local name
  name=i$(printf '%*s' "$(($1 - 1))" '' | tr ' ' x)
  printf '.model long\n.inputs %s\n.outputs o\n.names %s o\n1 1\n.end\n' "$name" "$name"
}

# A chain of n buffers from an input to an output.
chain() {
  local n=$1
  printf '.model chain\n.inputs a\n.outputs o\n.names a n1\n1 1\n'
  awk -v n="$n" 'BEGIN { for (i = 1; i < n - 1; ++i) printf ".names n%d n%d\n1 1\n", i, i + 1 }'
  printf '.names n%d o\n1 1\n.end\n' "$((n - 1))"
}

# One .names of n inputs and two rows of random values, seeded, feeding the
# output o; with `latch`, feeding the latch n, its rows reading the latch's
# value q too, and o showing q.
wide_cover() {
  local n=$1 latch=${2:-}
  echo ".model wide"
  printf '.inputs'; for ((i = 0; i < n; ++i)); do printf ' a%d' "$i"; done; echo
  echo ".outputs o"
  if [ -n "$latch" ]; then
    echo ".latch n q 0"
    printf '.names'; for ((i = 0; i < n; ++i)); do printf ' a%d' "$i"; done; echo " q n"
  else
    printf '.names'; for ((i = 0; i < n; ++i)); do printf ' a%d' "$i"; done; echo " o"
  fi
  awk -v n="$n" -v latch="$latch" 'BEGIN {
    srand(20000)
    for (r = 0; r < 2; ++r) {
      for (i = 0; i < n + (latch != ""); ++i) printf "%s", substr("01-", int(rand() * 3) + 1, 1)
      print " 1"
    }
  }'
  [ -n "$latch" ] && printf '.names q o\n1 1\n'
  echo ".end"
}

# One .names of `rows` rows over 47 inputs: random values, seeded; or, with
# `minterms`, the first 20 inputs spelling the row's number in binary and
# the others free.
many_rows() {
  local rows=$1 minterms=${2:-}
  echo ".model rows"
  printf '.inputs'; for ((i = 0; i < 47; ++i)); do printf ' x%d' "$i"; done; echo
  echo ".outputs o"
  printf '.names'; for ((i = 0; i < 47; ++i)); do printf ' x%d' "$i"; done; echo " o"
  awk -v rows="$rows" -v minterms="$minterms" 'BEGIN {
    srand(47)
    free = "---------------------------"
    for (r = 0; r < rows; ++r) {
      row = ""
      if (minterms != "") {
        for (b = 19; b >= 0; --b) row = row (int(r / 2 ^ b) % 2)
        row = row free
      } else {
        for (i = 0; i < 47; ++i) row = row substr("01-", int(rand() * 3) + 1, 1)
      }
      print row " 1"
    }
  }'
  echo ".end"
}

generate() {
  local base=${1%-full}
  base=${base%-kiss}
  case $base in
    gate*) gate "${base#gate}" ;;
    ident40k) ident 40000 ;;
    ident1m) ident 1000000 ;;
    input100k) input_name 100000 ;;
    chain200k) chain 200000 ;;
    cover20k) wide_cover 20000 ;;
    latch20k) wide_cover 20000 latch ;;
    rows1m) many_rows 1000000 ;;
    minterms1m) many_rows 1000000 minterms ;;
    *) echo "unknown case $1" >&2; return 1 ;;
  esac
}

# The options of a case's run.
options() {
  case $1 in
    *-full) echo "-full" ;;
    *-kiss) echo "-kiss" ;;
    cover20k|latch20k|rows1m|minterms1m) echo "" ;;
    *) echo "-doc -oc -tessel" ;;
  esac
}

echo "| case | input bytes | stack (KiB) | status | time (s) | peak memory (MiB) |"
echo "|---|---:|---:|---:|---:|---:|"
for c in "$@"; do
  work=$(mktemp -d)
  generate "$c" >"$work/$c.blif" || { rm -rf "$work"; continue; }
  bytes=$(wc -c <"$work/$c.blif")
  for stack in $stacks; do
    (cd "$work" && ulimit -s "$stack" && ulimit -v $((2 * 1024 * 1024)) &&
      /usr/bin/time -f "%e %M" -o time.txt timeout "$timeout_s" "$vorlisk" "$c" $(options "$c") \
        >/dev/null 2>&1)
    status=$?
    read -r seconds kib < <(tail -n 1 "$work/time.txt")
    echo "| $c | $bytes | $stack | $status | $seconds | $((kib / 1024)) |"
  done
  rm -rf "$work"
done
