#!/usr/bin/env bash
# Replays a harness built with a plain compiler on files, as fuzz/README.md
# replays a finding: each run must end in a designed way (status 0, 1 or 2),
# never by a signal, a sanitizer report or one of the harness's own checks.
#
#   fuzz/replay_seeds.sh [-e EXT,...] HARNESS FILE_OR_FOLDER...
#
# A folder stands for its .blif files (with -e, its files of the extensions
# listed, separated by commas) and the files afl-fuzz writes (id:*), so that
# a findings folder (build-fuzz/findings-<harness>/default/crashes) replays
# whole.
set -u
extensions=blif
if [ "${1:-}" = -e ]; then
  extensions=$2
  shift 2
fi
# A sanitizer's report ends a run with status 1 by default, one of the designed
# ends: with the sanitizers on, a report aborts the run instead.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}abort_on_error=1"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:+$UBSAN_OPTIONS:}halt_on_error=1:abort_on_error=1:print_stacktrace=1"
harness=$1
shift
passed=0
failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for place in "$@"; do
  seeds=()
  if [ -d "$place" ]; then
    for ext in ${extensions//,/ }; do seeds+=("$place"/*."$ext"); done
    seeds+=("$place"/id:*)
  else
    seeds=("$place")
  fi
  for seed in "${seeds[@]}"; do
    [ -f "$seed" ] || continue
    "$harness" "$seed" >/dev/null 2>"$log"
    status=$?
    if [ "$status" -le 2 ]; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "$seed: status $status" >&2
      tail -5 "$log" >&2
    fi
  done
done
echo "$(basename "$harness"): $passed seeds ended as designed, $failed did not"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
