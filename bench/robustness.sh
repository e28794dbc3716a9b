#!/usr/bin/env bash
# Runs vorlisk -doc -oc -tessel on generated inputs that are wide, long or
# deep, and prints a Markdown table: exit status, run time and peak memory per
# case and stack size. Every run is limited to 2 GiB of address space and to
# a time limit (status 124 when it is reached).
#
#   bench/robustness.sh [-t SECONDS] [-b VORLISK] [-s "8192 1024"] [CASE ...]
#
# Cases: gate24 gate60 gate4998 ident40k ident1m input100k chain200k
# (all by default). -s gives the stack sizes in KiB to run each case with.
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
[ $# -eq 0 ] && set -- gate24 gate60 gate4998 ident40k ident1m input100k chain200k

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

generate() {
  case $1 in
    gate*) gate "${1#gate}" ;;
    ident40k) ident 40000 ;;
    ident1m) ident 1000000 ;;
    input100k) input_name 100000 ;;
    chain200k) chain 200000 ;;
    *) echo "unknown case $1" >&2; return 1 ;;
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
      /usr/bin/time -f "%e %M" -o time.txt timeout "$timeout_s" "$vorlisk" "$c" -doc -oc -tessel \
        >/dev/null 2>&1)
    status=$?
    read -r seconds kib < <(tail -n 1 "$work/time.txt")
    echo "| $c | $bytes | $stack | $status | $seconds | $((kib / 1024)) |"
  done
  rm -rf "$work"
done
