#!/usr/bin/env bash
# Runs vorlisk with -doc -oc -tessel on the benchmark circuits and compares the
# sha256 of every output (standard output, standard error, the log, the three
# files, the exit status) with the table in bench/checksums.txt. A few
# circuits are also run with standard error sent into standard output, since
# the order in which the two streams interleave is part of the output. When
# comparing, every circuit runs a second time with standard error on the null
# device (where the run does not make its trace): standard output, the log,
# the three files and the status must be the same again.
#
# Each circuit also runs with -kiss -dot (the compact machine explored
# directly): its standard output, standard error, status and the .kiss2 and
# .dot files are compared too. When comparing, circuits that are not slow run
# once more with -doc -oc -tessel -kiss -dot, where the compact files are
# merged from the class-by-class machine: they must be the same files. The
# circuits of $compact_only have only the compact rows (their class-by-class
# run takes too long). Both runs write the digraphs too large to be drawn
# (-dot-large), as the table holds them.
#
#   bench/check_checksums.sh [-b VORLISK] [-f] [-q] [-w] [CIRCUIT ...]
#
#   -b  the binary (default build/src/driver/vorlisk)
#   -f  every run reads its circuit with -full, against the same lines: a
#       file of the subset gives the same outputs with the whole language
#   -q  quick: skip the circuits that take minutes
#   -w  write the table from this binary instead of comparing
#
# Prints one line per difference and exits with 1 if there is any.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
table="$top/bench/checksums.txt"
vorlisk="$top/build/src/driver/vorlisk"
quick=0
write=0
full=""
while getopts "b:fqw" opt; do
  case $opt in
    b) vorlisk=$OPTARG ;;
    f) full="-full" ;;
    q) quick=1 ;;
    w) write=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))
vorlisk=$(realpath "$vorlisk")

# The circuits: $VORLISK_BENCHMARKS, or a shared/benchmarks folder beside the checkout.
. "$top/bench/circuits-common.sh"
slow=" s820 s832 s1196 s1238 "
compact_only=" s420 s953 s1196 s1238 "
combined=" s27 s208 s386 s1488 bbara dk14 "
if [ $# -eq 0 ]; then
  set -- "$benchmarks"/mcnc/*.blif
  for c in s27 s208 s298 s344 s349 s382 s386 s400 s420 s444 s510 s526 s526n s820 s832 s953 s1196 s1238 \
           s1488 s1494; do
    set -- "$@" "$benchmarks/iscas89/$c.blif"
  done
else
  circuits=()
  for c in "$@"; do
    case $c in
      */*) circuits+=("$c") ;;
      *) for f in "$benchmarks"/mcnc/"$c".blif "$benchmarks"/iscas89/"$c".blif; do
           [ -f "$f" ] && circuits+=("$f")
         done ;;
    esac
  done
  set -- "${circuits[@]}"
fi

sum() { if [ -f "$1" ]; then sha256sum <"$1" | cut -d' ' -f1; else echo "-"; fi; }

# Prints the lines "circuit ext sha256" of the log and the three files of $name.
file_sums() {
  for ext in log doc oc tsl; do
    echo "$name $ext $(sum "$name.$ext")"
  done
}

# Prints the lines "circuit stream sha256" of the compact run of $name, in
# the current folder.
compact_sums() {
  { { "$vorlisk" "$name" $full -kiss -dot -dot-large 2>&1 1>&3 3>&-; echo $? >status; } \
      | sha256sum | cut -d' ' -f1 >stderr.sum; } 3>&1 | sha256sum | cut -d' ' -f1 >stdout.sum
  echo "$name compact-status $(cat status)"
  echo "$name compact-stdout $(cat stdout.sum)"
  echo "$name compact-stderr $(cat stderr.sum)"
  echo "$name kiss2 $(sum "$name.kiss2")"
  echo "$name dot $(sum "$name.dot")"
  rm -f "$name.kiss2" "$name.dot"
}

# Prints the lines "circuit stream sha256" of one circuit.
run_circuit() {
  local circuit=$1 name work
  name=$(basename "$circuit" .blif)
  work=$(mktemp -d)
  cp "$circuit" "$work/$name.blif"
  (
    cd "$work" || exit
    compact_sums
    [[ $compact_only == *" $name "* ]] && exit
    # Standard error into one digest, standard output into another, without
    # keeping either on the disk (the trace of a large circuit is large).
    { { "$vorlisk" "$name" $full -doc -oc -tessel 2>&1 1>&3 3>&-; echo $? >status; } \
        | sha256sum | cut -d' ' -f1 >stderr.sum; } 3>&1 | sha256sum | cut -d' ' -f1 >stdout.sum
    echo "$name status $(cat status)"
    echo "$name stdout $(cat stdout.sum)"
    echo "$name stderr $(cat stderr.sum)"
    file_sums
    if [ $write = 0 ]; then
      rm -f "$name.log" "$name.doc" "$name.oc" "$name.tsl"
      echo "$name status $("$vorlisk" "$name" $full -doc -oc -tessel 2>/dev/null >stdout.txt; echo $?)"
      echo "$name stdout $(sum stdout.txt)"
      rm -f stdout.txt
      file_sums
      if [[ $slow != *" $name "* ]]; then
        rm -f "$name.log" "$name.doc" "$name.oc" "$name.tsl"
        "$vorlisk" "$name" $full -doc -oc -tessel -kiss -dot -dot-large >/dev/null 2>&1
        echo "$name kiss2 $(sum "$name.kiss2")"
        echo "$name dot $(sum "$name.dot")"
      fi
    fi
    if [[ $combined == *" $name "* ]]; then
      rm -f "$name.log" "$name.doc" "$name.oc" "$name.tsl"
      echo "$name stdout+stderr $("$vorlisk" "$name" $full -doc -oc -tessel 2>&1 | sha256sum | cut -d' ' -f1)"
    fi
  )
  rm -rf "$work"
}

if [ $write = 1 ]; then
  : >"$table.new"
  for circuit in "$@"; do
    run_circuit "$circuit" >>"$table.new"
  done
  # Circuits not run this time keep their lines.
  if [ -f "$table" ]; then
    cat "$table" "$table.new" | awk '{ line[$1 " " $2] = $0; if (!(($1 " " $2) in seen)) { seen[$1 " " $2] = 1; order[++n] = $1 " " $2 } }
      END { for (i = 1; i <= n; i++) print line[order[i]] }' | sort -k1,1 -s >"$table.tmp"
    mv "$table.tmp" "$table"
    rm -f "$table.new"
  else
    sort -k1,1 -s "$table.new" >"$table"
    rm -f "$table.new"
  fi
  exit 0
fi

differences=0
checked=0
for circuit in "$@"; do
  name=$(basename "$circuit" .blif)
  if [ $quick = 1 ] && [[ $slow == *" $name "* ]]; then
    continue
  fi
  if ! grep -q "^$name " "$table"; then
    echo "$name: not in $table"
    differences=$((differences + 1))
    continue
  fi
  while read -r _ stream digest; do
    expected=$(awk -v n="$name" -v s="$stream" '$1 == n && $2 == s { print $3 }' "$table")
    if [ "$digest" != "$expected" ]; then
      echo "$name $stream: ${expected:-(none)} expected, $digest found"
      differences=$((differences + 1))
    fi
  done < <(run_circuit "$circuit")
  checked=$((checked + 1))
done
echo "$checked circuits checked, $differences differences"
[ $differences = 0 ]
