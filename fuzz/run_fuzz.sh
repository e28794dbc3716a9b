#!/usr/bin/env bash
# Fuzzes one harness with AFL++ on one core.
#
#   fuzz/run_fuzz.sh [seconds] [blif|whole|full_blif|aiger]      (default 600 blif)
#
# blif: the BLIF front end (blif_fuzz); whole: the whole run, from the front
# end to every writer (whole_fuzz); full_blif: the reader of -full
# (full_blif_fuzz), seeded with the real files of tests/fixtures/full too;
# aiger: the AIGER reader (aiger_fuzz), seeded with tests/fixtures/aiger.
#
# Each harness has folders of its own, so that campaigns of different
# harnesses can run at the same time and none touches another's data:
#   build-fuzz/<harness>/           the build (AFL++'s compiler, the address and
#                                   undefined-behaviour sanitizers, no executable,
#                                   so neither FLTK nor X11), its seeds in seeds/
#                                   and the temporary folder of its runs in tmp/
#   build-fuzz/findings-<harness>/  what afl-fuzz finds: default/{crashes,hangs},
#                                   and the corpus a second run resumes from
#
# The seeds: the test fixtures, fuzz/seeds/ and two small real circuits, lion
# and s27, looked for in $VORLISK_BENCHMARKS (its mcnc/ and iscas89/ folders
# or the folder itself), then in shared/benchmarks one and two levels above the
# checkout; without them the real circuits of tests/fixtures/full/ stand in.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
harness=${2:-blif}
case "$harness" in
  blif|whole|full_blif|aiger) ;;
  *) echo "usage: $0 [seconds] [blif|whole|full_blif|aiger]" >&2; exit 64 ;;
esac
target=${harness}_fuzz
build="$top/build-fuzz/$harness"
findings="$top/build-fuzz/findings-$harness"

command -v afl-fuzz >/dev/null || { echo "afl-fuzz missing: apt-get install -y afl++ clang" >&2; exit 1; }

CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLISK_SANITIZE=ON -DVORLISK_FUZZ=ON -DVORLISK_EXECUTABLE=OFF -DVORLISK_TESTS=OFF -DVORLISK_BENCH=OFF \
  >/dev/null
cmake --build "$build" -j2 --target "$target"

# The seeds of this harness only, made again at each run.
seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0:allocator_may_return_null=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1
export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1
if [ "$harness" = aiger ]; then
  cp "$top"/tests/fixtures/aiger/*.aag "$top"/tests/fixtures/aiger/*.aig "$seeds"/
  # A small file of every section: a latch, an output, a bad state, a constraint, a comment.
  printf 'aag 7 2 1 2 4 1 1 1 1\n2\n4\n6 14 6\n6\n7\n3\n2\n1\n4\n5\n8 3 7\n10 2 6\n12 11 9\n14 12 4\ni0 e\nl0 q\no0 q\nb0 bad\nc\ncomment\n' \
    > "$seeds/toggle.aag"
  resume_or_seeds="-i $seeds"
  [ -d "$findings/default/queue" ] && resume_or_seeds="-i -"
  # shellcheck disable=SC2086
  exec afl-fuzz $resume_or_seeds -o "$findings" -m none -t 2000 -V "$seconds" -- "$build/fuzz/$target" @@
fi
cp "$top"/tests/fixtures/*.blif "$top"/fuzz/seeds/*.blif "$seeds"/
if [ "$harness" = full_blif ]; then
  for f in "$top"/tests/fixtures/full/*.blif; do cp "$f" "$seeds/full_$(basename "$f")"; done
fi
found=""
for dir in ${VORLISK_BENCHMARKS:+"$VORLISK_BENCHMARKS"} "$top/../shared/benchmarks" "$top/../../shared/benchmarks"; do
  for circuit in "$dir"/mcnc/lion.blif "$dir"/iscas89/s27.blif "$dir"/lion.blif "$dir"/s27.blif; do
    if [ -f "$circuit" ]; then
      cp "$circuit" "$seeds"/
      found=$dir
    fi
  done
  [ -n "$found" ] && break
done
if [ -n "$found" ]; then
  echo "run_fuzz.sh: real circuits from $found"
else
  [ -n "${VORLISK_BENCHMARKS:-}" ] && echo "run_fuzz.sh: neither lion nor s27 in $VORLISK_BENCHMARKS" >&2
  echo "run_fuzz.sh: real circuits from tests/fixtures/full (set VORLISK_BENCHMARKS for lion and s27)"
  cp "$top"/tests/fixtures/full/s27.blif "$top"/tests/fixtures/full/bbara.blif "$seeds"/
fi

# Designed exits (1, 2) are not faults; the sanitizers abort on a finding
# (see the exports above). An allocation too large for the sanitizer's
# allocator throws std::bad_alloc, as it would without the sanitizer.
# The private folders of the runs (and the spools of the machine) stay in the
# build folder of the harness.
mkdir -p "$build/tmp"
export TMPDIR="$build/tmp"
resume_or_seeds="-i $seeds"
[ -d "$findings/default/queue" ] && resume_or_seeds="-i -"
# shellcheck disable=SC2086
afl-fuzz $resume_or_seeds -o "$findings" -m none -t 2000 -V "$seconds" \
  -x "$top/fuzz/blif.dict" -- "$build/fuzz/$target" @@
