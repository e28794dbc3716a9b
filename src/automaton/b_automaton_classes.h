// The reactions of a state class by class: one reaction per input class
// under which the whole circuit reacts the same, in the order the analysis
// of the state finds the classes, with its trace on standard error.
//
// The producer borrows the automaton, which must have been dated by sort(),
// and keeps only the latch values of the state and the record it hands over
// from state to state.
#ifndef VORLISK_B_AUTOMATON_CLASSES_H
#define VORLISK_B_AUTOMATON_CLASSES_H

#include "b_automaton.h"
#include "reaction.h"

#include <string>
#include <unordered_map>
#include <vector>

class class_reactions : public reaction_producer, private class_outcome_sink {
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
  // Makes the record of one class a reaction and hands it to the sink of
  // the state; a failure ends the state.
  void take(class_outcome& outcome) override;

  b_automaton& automaton_;
  int nb_state_;
  std::vector<int> latches_;  // the latch values of the state analysed
  reaction record_;           // handed to the sink, its room kept
  bool columns_wanted_ = false;
  std::vector<long> output_columns_;                           // the automaton's output_columns()
  std::unordered_map<bdd, std::string, bdd_hash> columns_of_;  // of each actions met
  // While the reactions of a state are made: their sink, the latches whose
  // values tell states apart, and whether a reaction could not be evaluated.
  reaction_sink* sink_ = nullptr;
  int known_latches_ = 0;
  bool failed_ = false;
};

#endif
