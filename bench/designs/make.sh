#!/usr/bin/env bash
# Turns each design of this folder into the BLIF file beside it, with the
# Yosys recipe of the project (shared/yosys-recipe.md). The .blif files are
# kept in the repository, so that the benchmarks need no Yosys.
#
#   bench/designs/make.sh [DESIGN ...]     (i2c_master uart_rx spi_master)
set -eu
cd "$(dirname "$0")"
[ $# -eq 0 ] && set -- i2c_master uart_rx spi_master
for top in "$@"; do
  yosys -q -p "
read_verilog -sv $top.v
hierarchy -top $top
proc -norom
synth -flatten -nofsm -top $top
rename -wire -suffix _ff t:\$_DFF_???_ t:\$_DFFE_????_ t:\$_DLATCH* t:\$_ALDFF* t:\$_DFFSR* t:\$_SR*
async2sync
select c:*_ff
autoname
select -clear
dffunmap
abc -g AND,NAND,OR,NOR,XOR,XNOR,MUX
opt_clean
write_blif -noalias $top.blif"
  echo "$top.blif: $(grep -c '^\.latch' "$top.blif") latches"
done
