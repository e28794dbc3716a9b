#!/usr/bin/env bash
# Renders the compact machine of examples/traffic.blif with Graphviz into
# examples/traffic-compact.svg, the picture shown in the README.
#   scripts/render-example.sh [path/to/vorlisk]
# The default binary is build/src/driver/vorlisk; `dot` comes from the
# graphviz package (scripts/install-deps.sh).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
vorlisk=$(realpath "${1:-$root/build/src/driver/vorlisk}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$root/examples/traffic.blif" "$work/traffic.blif"
(cd "$work" && "$vorlisk" traffic -dot > /dev/null 2>&1)
dot -Tsvg "$work/traffic.dot" -o "$root/examples/traffic-compact.svg"
echo "examples/traffic-compact.svg written"
