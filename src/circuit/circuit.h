// A circuit built from its netlist: the declaration, which creates the
// diagram manager, the wood of equations and every variable, and the
// automaton over them. The circuit owns both; the automaton goes first.
#ifndef VORLISK_CIRCUIT_H
#define VORLISK_CIRCUIT_H

#include "bddpp.h"
#include "netlist.h"

#include <memory>
#include <string>
#include <vector>

class b_autom_dec;
class b_automaton;

struct circuit {
  circuit();
  circuit(const circuit&) = delete;
  circuit& operator=(const circuit&) = delete;
  ~circuit();

  std::unique_ptr<b_autom_dec> declaration;  // the variables, the wood and its manager
  std::unique_ptr<b_automaton> automaton;    // reads the declaration
};

// The circuit of a netlist of the subset (latches without type, each signal
// driven once at most, names as the variables are named). The variables are
// created in the order of `net.variables`, or, without it, in the order the
// subset gives: the latch outputs and the latch inputs in latch order, then
// the inputs, the outputs and the other signals of the covers, each group in
// ascending byte order. Each latch's initial value (1, or 0 for any other) is
// given to the variable of its output; each cover becomes the equation of
// its signal, in order (a later one for the same signal replaces an earlier
// one): the sum of its ON rows, or the complement of the sum of its OFF rows
// when it has only those. A signal without variable defines nothing, and
// reads as FALSE in a cover (a '1' on it empties the row, a '0' drops out).
// The automaton's port orders are the inputs and outputs of the netlist,
// each once.
std::unique_ptr<circuit> build_circuit(const netlist& net);

// The function of `rows` rows of a cover (as a netlist_cover holds them)
// over `columns`, the variable of each input (-1 for a name without one):
// the sum of its ON rows, or the complement of the sum of its OFF rows when
// it has only those; FALSE without rows.
bdd cover_function(bddpp_manager& manager, const std::vector<long>& columns, const char* values, std::uint32_t rows);

#endif
