#!/bin/sh
# Regenerates tests/designs/NAME/NAME.blif from NAME/*.v (top module NAME; a file NAME/sources
# may name more .v files, one a line, relative to NAME/) with the flat,
# name-keeping Yosys recipe: registers keep their names (a register with an asynchronous reset
# as NAME[i]_ff_Q, NAME_ff_Q for one bit), state registers keep the designer's encoding.
# Usage: tests/designs/make-blif.sh [NAME ...]   (no name: every design)
# Needs yosys on the PATH (made with Yosys 0.23); the tests only read the committed .blif.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
yosys=${YOSYS:-yosys}
command -v "$yosys" >/dev/null 2>&1 || { echo "make-blif.sh: yosys not found" >&2; exit 1; }
version=$("$yosys" -V)
case "$version" in
  "Yosys 0.23 "*) ;;
  *) echo "make-blif.sh: made with Yosys 0.23, this is $version: names may differ" >&2 ;;
esac

if [ $# -eq 0 ]; then
  set -- $(cd "$here" && for d in */; do d=${d%/}; [ -f "$d/$d.v" ] && echo "$d"; done)
fi

for name in "$@"; do
  dir=$here/$name
  [ -f "$dir/$name.v" ] || { echo "make-blif.sh: no $name/$name.v" >&2; exit 1; }
  files=$(cd "$dir" && { ls *.v; [ ! -f sources ] || cat sources; } | tr '\n' ' ')
  script=$(mktemp)
  cat >"$script" <<EOS
read_verilog -sv $files
hierarchy -top $name
proc -norom
synth -flatten -nofsm -top $name
rename -wire -suffix _ff t:\$_DFF_???_ t:\$_DFFE_????_ t:\$_DLATCH* t:\$_ALDFF* t:\$_DFFSR* t:\$_SR*
async2sync
select c:*_ff
autoname
select -clear
dffunmap
abc -g AND,NAND,OR,NOR,XOR,XNOR,MUX
opt_clean
write_blif -noalias $name.blif
EOS
  if (cd "$dir" && "$yosys" -q -l "$script.log" -s "$script" >/dev/null); then
    echo "$name/$name.blif: $(grep -c '^\.latch' "$dir/$name.blif") latches"
    grep '^Warning' "$script.log" | sed "s|^|  $name: |" || true
  else
    echo "make-blif.sh: yosys failed on $name, see $script.log" >&2
    rm -f "$script"
    exit 1
  fi
  rm -f "$script" "$script.log"
done
