#!/usr/bin/env bash
# Replays a harness built with a plain compiler on every .blif file of the
# given folders (with -e, the files of the extensions listed, separated by
# commas), as fuzz/README.md replays a finding: each run must end in a
# designed way (status 0, 1 or 2), never by a signal, a sanitizer report or
# one of the harness's own checks.
#
#   fuzz/replay_seeds.sh [-e EXT,...] HARNESS FOLDER...
set -u
extensions=blif
if [ "${1:-}" = -e ]; then
  extensions=$2
  shift 2
fi
harness=$1
shift
passed=0
failed=0
seeds=()
for folder in "$@"; do
  for ext in ${extensions//,/ }; do
    for seed in "$folder"/*."$ext"; do
      [ -f "$seed" ] && seeds+=("$seed")
    done
  done
done
for seed in "${seeds[@]}"; do
  "$harness" "$seed" >/dev/null 2>"${TMPDIR:-/tmp}/replay_seeds.$$"
  status=$?
  if [ "$status" -le 2 ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "$seed: status $status" >&2
    tail -5 "${TMPDIR:-/tmp}/replay_seeds.$$" >&2
  fi
done
rm -f "${TMPDIR:-/tmp}/replay_seeds.$$"
echo "$(basename "$harness"): $passed seeds ended as designed, $failed did not"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
