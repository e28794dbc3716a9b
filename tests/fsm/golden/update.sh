#!/usr/bin/env bash
# Rewrites the expected writer outputs from the current code, then shows what
# changed. Read that diff line by line before committing it.
# Usage: tests/fsm/golden/update.sh [build directory, default build]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
cmake --build "$build" -j2 --target fsm_tests
VORLISK_UPDATE_GOLDEN=1 "$build/tests/fsm/fsm_tests" --gtest_filter='Golden.WritersMatchExpectedFiles:CompactWriter.*'
git -C "$here" status --short -- .
git -C "$here" diff --stat -- .
