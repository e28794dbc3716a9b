#!/usr/bin/env bash
# Renders pictures of compact machines with Graphviz, as the README shows them:
# examples/traffic-compact.svg from examples/traffic.blif,
# examples/uart_rx-controller.svg, the machine of the controller of the UART
# receiver tests/designs/uart_rx (-latches), and examples/scf-compact.svg from
# the MCNC circuit scf (115 states), whose digraph names the force-directed
# layout.
#   scripts/render-example.sh [path/to/vorlisk]
# The default binary is build/src/driver/vorlisk; `dot` comes from the
# graphviz package (scripts/install-deps.sh). scf is read from
# $VORLISK_BENCHMARKS or a shared/benchmarks folder beside the checkout; it is
# left out, with a note, when neither has it.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
vorlisk=$(realpath "${1:-$root/build/src/driver/vorlisk}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Writes examples/<name>-compact.svg from the circuit file $2, with `dot -Tsvg`
# as a user runs it on the .dot file.
render() {
  local name=$1 circuit=$2
  cp "$circuit" "$work/$name.blif"
  (cd "$work" && "$vorlisk" "$name" -dot > /dev/null 2>&1)
  dot -Tsvg "$work/$name.dot" -o "$root/examples/$name-compact.svg"
  echo "examples/$name-compact.svg written"
}

render traffic "$root/examples/traffic.blif"
cp "$root/tests/designs/uart_rx/uart_rx.blif" "$work/uart_rx.blif"
(cd "$work" && "$vorlisk" uart_rx -full -latches 'r_SM_Main*' -dot > /dev/null 2>&1)
dot -Tsvg "$work/uart_rx.dot" -o "$root/examples/uart_rx-controller.svg"
echo "examples/uart_rx-controller.svg written"
top=$root
. "$root/bench/circuits-common.sh"
if [ -n "$benchmarks" ] && [ -f "$benchmarks/mcnc/scf.blif" ]; then
  render scf "$benchmarks/mcnc/scf.blif"
else
  echo "scf.blif not found (set VORLISK_BENCHMARKS): examples/scf-compact.svg not written"
fi
