#!/usr/bin/env bash
# Installs what is missing, builds vorlisk and runs it with the given arguments.
#   ./run.sh examples/toggle -doc -oc -tessel
set -eu
top=$(cd "$(dirname "$0")" && pwd)
"$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$top/build" --target vorlisk -j "$(nproc)" >/dev/null
exec "$top/build/src/driver/vorlisk" "$@"
