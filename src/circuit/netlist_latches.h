// The netlist of some latches of a circuit: a transform from netlist to
// netlist that keeps chosen latches as the state and turns some of the others
// into inputs.
//
// The latches kept stay latches; the hidden latches that the kept logic reads
// become inputs named by their outputs, after the declared inputs; the other
// hidden latches go, and a signal of theirs that the kept logic still reads
// through its gates (but not through its function) is the constant 0. Only
// the covers the kept latches' inputs and the kept outputs depend on stay,
// in their order. The names and rows of the result point into those of the
// source netlist, which must outlive it.
#ifndef VORLISK_NETLIST_LATCHES_H
#define VORLISK_NETLIST_LATCHES_H

#include "netlist.h"

#include <vector>

// What the transform keeps, by position in the source netlist.
struct latch_selection {
  std::vector<char> kept;      // by latch: 1 when it stays a latch
  std::vector<char> as_input;  // by latch: 1 when a hidden latch becomes an input
  std::vector<char> outputs;   // by entry of `net.outputs`: 1 when the output stays
  // By entry of `net.outputs` (or empty): the latch whose next value the
  // output shows instead of its own value, or -1.
  std::vector<int> output_after;
};

// The netlist of the latches `chosen.kept` of `net` (a netlist of the
// subset). Its inputs are those of `net`, in order, then the outputs of the
// latches `chosen.as_input`, in latch order; its outputs those chosen, in
// order. A kept output that became an input is the copy "NAME$out", a kept
// latch whose input became an input reads the copy "OUTPUT$next", as the
// whole-language reader names such copies; an output shown after the clock
// is the copy "NAME$later" of its latch's input. The variables are left to
// build_circuit.
netlist latch_netlist(const netlist& net, const latch_selection& chosen);

// A copy of `net` that owns every name and row it holds: it outlives the
// texts of the reader that filled `net`.
netlist owned_netlist(const netlist& net);

#endif
