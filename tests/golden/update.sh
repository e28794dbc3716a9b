#!/usr/bin/env bash
# Regenerates the golden files of the whole-run tests from the built binary.
# Read `git diff tests/golden` before committing: every change is a change of
# what users get.
set -eu
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$top/build}
VORLISK_UPDATE_GOLDEN=1 "$build/tests/driver/driver_tests" --gtest_filter='Golden.*'
