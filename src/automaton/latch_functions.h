// The functions of a circuit over its latches and inputs: the next-state
// function of every latch and the function of every output column, composed
// from the equations of a dated automaton in its own manager, and the latches
// each of them reads.
//
// A function that reads a latch depends on it (the support of its diagram),
// whatever gates the netlist spends on it: these are the dependencies the
// analysis of latch groups and the machine of chosen latches work on. When
// the composed functions would make the manager hold more than a bound of
// nodes, the functions not composed yet are left null and their latches are
// those their equations reach through the netlist.
#ifndef VORLISK_LATCH_FUNCTIONS_H
#define VORLISK_LATCH_FUNCTIONS_H

#include "bddpp.h"

#include <cstddef>
#include <vector>

class b_automaton;

class latch_functions {
 public:
  // The functions of `automaton` (dated by sort(), its latches the first
  // variables of its manager), composed while the manager holds at most
  // `max_nodes` more nodes than before.
  latch_functions(b_automaton& automaton, std::size_t max_nodes = std::size_t{1} << 22);
  latch_functions(const latch_functions&) = delete;
  latch_functions& operator=(const latch_functions&) = delete;

  int latches() const { return static_cast<int>(next_.size()); }
  std::size_t outputs() const { return output_.size(); }
  // The next-state function of latch k: a function of the latches, the
  // inputs and the free signals; null when it was not composed.
  const bdd& next(int k) const { return next_[static_cast<std::size_t>(k)]; }
  // The function of output column c (automaton.output_columns()); null when
  // it was not composed or the column has no variable.
  const bdd& output(std::size_t c) const { return output_[c]; }
  // Whether every function was composed.
  bool exact() const { return exact_; }

  // The latches (numbers, ascending) that latch k's next-state function and
  // output column c's function read.
  const std::vector<int>& read_by_next(int k) const { return next_reads_[static_cast<std::size_t>(k)]; }
  const std::vector<int>& read_by_output(std::size_t c) const { return output_reads_[c]; }

 private:
  std::vector<int> latches_of(const bdd& f) const;

  b_automaton& automaton_;
  int nb_state_;
  bool exact_ = true;
  std::vector<bdd> next_;                       // by latch
  std::vector<bdd> output_;                     // by output column
  std::vector<std::vector<int>> next_reads_;    // by latch
  std::vector<std::vector<int>> output_reads_;  // by output column
};

#endif
