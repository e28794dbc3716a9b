// The reactions of a state class by class: one reaction per input class
// under which the whole circuit reacts the same, in the order the analysis
// of the state finds the classes, with its trace on standard error.
//
// The producer borrows the automaton, which must have been dated by sort(),
// and keeps only working vectors from state to state.
#ifndef VORLISK_B_AUTOMATON_CLASSES_H
#define VORLISK_B_AUTOMATON_CLASSES_H

#include "reaction.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class b_automaton;

class class_reactions : public reaction_producer {
 public:
  explicit class_reactions(b_automaton& automaton);

  // Whether each reaction comes with its emitted columns (reaction::columns,
  // by b_automaton::output_columns); not by default.
  void build_columns(bool build) { columns_wanted_ = build; }

  // A class that is a product comes with its literals, and its condition
  // may then be an empty handle; the first classes are handed over while
  // the analysis of the state goes on.
  bool reactions_of(const state_value& state, reaction_sink& sink) override;
  // Drops the actions the automaton keeps by the outputs they emit.
  void forget_kept() override;

 private:
  // Hands over the reaction that ends in `next_` from `current_`: the latch
  // values of `next_` and its outputs past them (its outcome) are read.
  void hand(const bdd& input_class, const bdd_literal_list* literals, reaction_sink& sink);

  b_automaton& automaton_;
  int nb_state_;
  std::vector<int> current_;  // the reaction's source vector
  std::vector<int> next_;     // and its result
  std::vector<int> latches_;  // the latch values of the state analysed
  std::vector<std::optional<bdd_literal_list>> products_;  // by class: its literals, when a product
  reaction record_;           // handed to the sink, its room kept
  bool columns_wanted_ = false;
  std::vector<long> output_columns_;  // the automaton's output_columns()
  std::unordered_map<bdd, std::string, bdd_hash> columns_of_;  // of each actions met
};

#endif
