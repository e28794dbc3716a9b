#!/usr/bin/env bash
# Fuzzes the BLIF front end with AFL++ on one core.
#
#   fuzz/run_fuzz.sh [seconds]      (default 600)
#
# Builds the harness with AFL++'s compiler and the address and undefined-
# behaviour sanitizers in build-fuzz/, seeds the corpus with the test fixtures
# and the smallest real circuits, and runs one afl-fuzz instance. Findings are
# in build-fuzz/findings/default/{crashes,hangs}.
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
build="$top/build-fuzz"

command -v afl-fuzz >/dev/null || { echo "afl-fuzz missing: apt-get install -y afl++" >&2; exit 1; }

CC=afl-clang-fast CXX=afl-clang-fast++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLISK_SANITIZE=ON -DVORLISK_FUZZ=ON -DVORLISK_TESTS=OFF -DVORLISK_BENCH=OFF >/dev/null
cmake --build "$build" -j2 --target blif_fuzz

seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds"
cp "$top"/tests/fixtures/*.blif "$seeds"/ 2>/dev/null || true
for circuit in "$top"/../shared/benchmarks/mcnc/lion.blif "$top"/../../shared/benchmarks/mcnc/lion.blif \
               "$top"/../shared/benchmarks/iscas89/s27.blif "$top"/../../shared/benchmarks/iscas89/s27.blif; do
  [ -f "$circuit" ] && cp "$circuit" "$seeds"/
done
printf '.model m\n.inputs a b\n.outputs c\n.latch d e 1\n.names a b e c\n1-1 1\n0-0 0\n.names c d\n1\n.end\n' \
  > "$seeds/small.blif"

# Designed exits (1, 2) are not faults; the sanitizers abort on a finding.
export ASAN_OPTIONS=abort_on_error=1:symbolize=0:detect_leaks=0
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1
export AFL_SKIP_CPUFREQ=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1 AFL_NO_UI=1
resume_or_seeds="-i $seeds"
[ -d "$build/findings/default/queue" ] && resume_or_seeds="-i -"
# shellcheck disable=SC2086
afl-fuzz $resume_or_seeds -o "$build/findings" -m none -t 2000 -V "$seconds" \
  -x "$top/fuzz/blif.dict" -- "$build/fuzz/blif_fuzz" @@
