#!/usr/bin/env bash
# Fuzzes one harness with AFL++ on one core.
#
#   fuzz/run_fuzz.sh [seconds] [blif|whole|full_blif|aiger]      (default 600 blif)
#
# blif: the BLIF front end (blif_fuzz); whole: the whole run, from the front
# end to every writer (whole_fuzz); full_blif: the reader of -full
# (full_blif_fuzz), seeded with the real files of tests/fixtures/full too;
# aiger: the AIGER reader (aiger_fuzz), seeded with tests/fixtures/aiger.
# Builds the harnesses with AFL++'s compiler and the address and
# undefined-behaviour sanitizers in build-fuzz/, without the executable (so
# without FLTK and X11), seeds the corpus with the test
# fixtures and the smallest real circuits, and runs one afl-fuzz instance.
# Findings are in build-fuzz/findings-<harness>/default/{crashes,hangs}.
#
# The real circuits are looked for in $VORLISK_BENCHMARKS, then in
# shared/benchmarks one and two levels above the source tree.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
harness=${2:-blif}
case "$harness" in
  blif|whole|full_blif|aiger) ;;
  *) echo "usage: $0 [seconds] [blif|whole|full_blif|aiger]" >&2; exit 64 ;;
esac
target=${harness}_fuzz
build="$top/build-fuzz"

command -v afl-fuzz >/dev/null || { echo "afl-fuzz missing: apt-get install -y afl++ clang" >&2; exit 1; }

CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLISK_SANITIZE=ON -DVORLISK_FUZZ=ON -DVORLISK_EXECUTABLE=OFF -DVORLISK_TESTS=OFF -DVORLISK_BENCH=OFF \
  >/dev/null
cmake --build "$build" -j2 --target "$target"

seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
if [ "$harness" = aiger ]; then
  cp "$top"/tests/fixtures/aiger/*.aag "$top"/tests/fixtures/aiger/*.aig "$seeds"/
  printf 'aag 7 2 1 2 4 1 1 1 1\n2\n4\n6 14 6\n6\n7\n3\n2\n1\n4\n5\n8 3 7\n10 2 6\n12 11 9\n14 12 4\ni0 e\nl0 q\no0 q\nb0 bad\nc\ncomment\n' \
    > "$seeds/toggle.aag"
  export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:allocator_may_return_null=1
  export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1
  export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1
  findings="$build/findings-$harness"
  resume_or_seeds="-i $seeds"
  [ -d "$findings/default/queue" ] && resume_or_seeds="-i -"
  # shellcheck disable=SC2086
  exec afl-fuzz $resume_or_seeds -o "$findings" -m none -t 2000 -V "$seconds" -- "$build/fuzz/$target" @@
fi
cp "$top"/tests/fixtures/*.blif "$seeds"/ 2>/dev/null || true
if [ "$harness" = full_blif ]; then
  for f in "$top"/tests/fixtures/full/*.blif; do cp "$f" "$seeds/full_$(basename "$f")"; done
  printf '.model top\n.inputs clk a\n.outputs o\n.subckt cell x=a y=o c=clk\n.end\n.model cell\n.inputs x c\n.outputs y\n.latch n y re c 2\n.names x y n\n10 0\n.conn n m\n.end\n' \
    > "$seeds/hierarchy.blif"
fi
found=0
for dir in ${VORLISK_BENCHMARKS:+"$VORLISK_BENCHMARKS"} "$top/../shared/benchmarks" "$top/../../shared/benchmarks"; do
  for circuit in "$dir"/mcnc/lion.blif "$dir"/iscas89/s27.blif "$dir"/lion.blif "$dir"/s27.blif; do
    if [ -f "$circuit" ]; then
      cp "$circuit" "$seeds"/
      found=1
    fi
  done
  [ "$found" = 1 ] && break
done
[ "$found" = 1 ] || echo "run_fuzz.sh: no real circuit found (set VORLISK_BENCHMARKS); seeding with the fixtures" >&2
cp "$top"/fuzz/seeds/*.blif "$seeds"/

# Designed exits (1, 2) are not faults; the sanitizers abort on a finding. An
# allocation too large for the sanitizer's allocator throws std::bad_alloc,
# as it would without the sanitizer.
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1
export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1
findings="$build/findings-$harness"
resume_or_seeds="-i $seeds"
[ -d "$findings/default/queue" ] && resume_or_seeds="-i -"
# shellcheck disable=SC2086
afl-fuzz $resume_or_seeds -o "$findings" -m none -t 2000 -V "$seconds" \
  -x "$top/fuzz/blif.dict" -- "$build/fuzz/$target" @@
