// The reactions of one state of an automaton, one per distinct reaction:
// the successor state and the emitted outputs, with the set of input values
// that lead there.
//
// The next-state and output functions are composed, in dependency order,
// into functions of the inputs under the state; the input space is then
// partitioned by their values. A block is split by a function only when the
// function is neither implied nor excluded by it, so the work follows the
// number of distinct reactions, not the number of input vectors. The
// partition is walked depth first, by the latches and then the outputs in
// the order the compact machine sorts reactions by, so that each reaction is
// handed over as soon as its block is final and only the path to it is
// kept; a block is held as its factors of disjoint inputs. (A circuit with
// an output variable that no `.outputs` column shows has reactions that the
// order does not tell apart: its partition is made whole, then sorted.)
//
// When under some state an equation still reads a variable that is neither
// an input nor fixed by the state (a combinational cycle, a signal that no
// equation defines, a latch without value), the reactions of that state are
// taken from the input classes and the reaction evaluation instead, so that
// such a state fails, with the evaluation's own message, exactly when the
// class-by-class exploration fails there; the classes' trace is not written.
#ifndef VORLISK_B_AUTOMATON_COMPACT_H
#define VORLISK_B_AUTOMATON_COMPACT_H

#include "b_automaton.h"
#include "bddpp.h"
#include "bddpp_compose.h"
#include "bddpp_factors.h"
#include "bddpp_partition.h"
#include "reaction.h"
#include "tuning.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// One reaction of a state, as the partition finds it.
struct compact_reaction {
  state_value next;           // the latch values afterwards
  std::vector<char> emitted;  // by output variable of `output_variables()`: 1 when emitted
  bdd condition;              // the input values that lead to this reaction, over the inputs only
  // When not empty, the condition is the product of these functions of
  // pairwise disjoint inputs; `condition` is then null unless conditions
  // are asked for.
  std::vector<bdd> factors;
};

class compact_reactions : public reaction_producer {
 public:
  // The automaton must have been dated by sort(), and its latches must be
  // the first variables (applies_to). The equations are composed into
  // functions of the latches and inputs once, when the first state needs
  // them, unless that makes more than `global_nodes` nodes: each state then
  // composes them under its latch values (by_state). The reactions are the
  // same either way.
  explicit compact_reactions(b_automaton& automaton, std::size_t global_nodes = tuning_bounds{}.compact_global_nodes);
  bool by_state() {
    compose_globally();
    return by_state_;
  }

  // Whether the reactions of the automaton's states can be computed this
  // way: the first variables of the manager are the latch outputs, one per
  // latch and in latch order, as the reactions read them. A circuit that
  // names one latch output on two `.latch` lines has more latches than
  // latch variables, and the variables after the first latch ones are
  // others; and no equation may define a latch output (the evaluation order
  // then decides its value). The compact machine of any other circuit is
  // merged from the class-by-class one.
  static bool applies_to(b_automaton& automaton);

  // The reactions of the state, one per (successor, emitted outputs), in
  // the order of the compact machine (compact_precedes). Once the
  // exploration is asked to stop (stop_request.h), the state's work stops
  // where it is, its operations on diagrams too, and the reactions handed
  // over so far are all the state gets.
  bool reactions_of(const state_value& state, reaction_sink& sink) override;
  void forget_kept() override { forget_partitions(); }

  // Whether each reaction's condition is built even when it is kept as
  // factors (it is by default).
  void build_conditions(bool build) { conditions_ = build; }

  // The partition of a state whose latches and outputs read more than
  // `inputs` inputs in all is walked depth first (16 by default). One that
  // reads fewer has at most 2^inputs reactions, and states with the same
  // functions are then frequent enough that the partitions kept from state
  // to state cost less than the walk. The reactions are the same either way.
  void walk_above(std::size_t inputs) { walk_above_ = inputs; }

  // Indexes, ascending, of the variables named like an output: the order of
  // `compact_reaction::emitted`.
  const std::vector<long>& output_variables() const { return circuit_.output_vars; }

  // The reactions of `state`, in no particular order; their conditions
  // partition the input space. Returns false, after the evaluation has
  // shown its message, when a reaction of the state cannot be evaluated.
  bool of_state(const state_value& state, std::vector<compact_reaction>& out);

  // Drops the partitions kept for later states, so that their diagrams can
  // be collected.
  void forget_partitions() {
    partition_.forget();
    actions_of_emitted_.clear();
    factor_maker_.forget();
  }

 private:
  // Composes the functions of the latches and inputs (global_), once.
  void compose_globally();
  // reactions_of, its operations on diagrams stopping at the request.
  bool reactions_of_state(const state_value& state, reaction_sink& sink);
  // Hands record_ to the sink, whose operations on diagrams do not stop.
  void hand_record(reaction_sink& sink);
  bool from_functions(std::vector<compact_reaction>& out);
  // The reactions of the state at hand (restricted by restrict_to_state),
  // from the whole partition, its groups' partitions kept for later states.
  void partition_blocks(std::vector<compact_reaction>& out);
  // Whether the latches and outputs of the state at hand read at most
  // walk_above_ inputs in all.
  bool few_inputs_read();
  bool from_classes(std::vector<compact_reaction>& out);
  // The reactions of the state at hand (restricted by restrict_to_state),
  // in the order of the compact machine, each handed to the sink as soon as
  // its block of the partition is final.
  void stream_reactions(reaction_sink& sink);

  // What a latch or an output is under the state: a constant value (0, 1,
  // 2) or a function of the inputs.
  struct value_of {
    int constant;  // -1 when the value is the function
    bdd function;
  };
  // Restricts every equation to the state (state_literals_) into
  // substitute_; false when one of them still reads something other than
  // an input.
  bool restrict_to_state();
  // The values of the latches afterwards, by latch, then of the outputs, by
  // output variable.
  std::vector<value_of> latch_and_output_values() const;
  // The distinct functions among `values`, each of positive sign (f and !f
  // split alike), and by value the position of its function among them.
  void distinct_splitters(const std::vector<value_of>& values, std::vector<bdd>& splitters,
                          std::vector<std::size_t>& value_position) const;
  b_automaton& automaton_;
  bddpp_manager* m_;
  int nb_state_;
  // The circuit dated: its equations in early order, the variable each
  // defines, the latches' sources, the inputs and outputs by variable.
  const b_automaton::dated_circuit& circuit_;
  std::vector<bdd> substitute_;      // by variable index: its function of the inputs under the current state
  std::vector<char> substituted_;    // by variable index: 1 when substitute_ holds a function
  std::vector<bdd> global_;          // by equation of circuit_.order: its function of the latches and inputs
  std::vector<bdd> right_;           // by equation of circuit_.order: its right member
  std::size_t global_nodes_;         // the bound on the nodes of global_
  bool composed_ = false;            // global_ (or by_state_) is made
  bool by_state_ = false;            // global_ is empty: each state composes right_
  bool conditions_ = true;           // build the product of a reaction's factors
  bool readable_ = true;             // every right member is a function of the manager
  bool all_determined_ = true;       // every function of global_ reads latches and inputs only
  std::vector<int> state_literals_;  // the current state as a literal vector
  // By output variable of circuit_.output_vars: its columns, so that a reaction's
  // columns are those emitted_columns reads from its actions.
  std::vector<std::vector<std::size_t>> columns_of_output_;
  // The values (latches, then outputs by output variable) in the order the
  // compact machine sorts reactions by: the latches, then the output of
  // each column. Every reaction differs from the others in one of them when
  // every output variable has a column (streamable_).
  std::vector<std::size_t> sorted_values_;
  bool streamable_ = true;
  std::size_t walk_above_ = tuning_bounds{}.compact_walk_above;
  std::vector<compact_reaction> found_;  // the reactions of the state at hand
  bdd_factor_maker factor_maker_;        // the factors of the blocks
  std::vector<char> read_by_splitter_;   // by variable id: 1 when the splitter at hand reads it
  std::string emitted_key_;              // by output variable: '1' when emitted, '0' otherwise
  // Of each key met: the product of the outputs it emits, and their columns.
  struct emitted {
    bdd actions;
    std::string columns;
  };
  std::unordered_map<std::string, emitted> actions_of_emitted_;
  std::vector<int> next_values_;     // the latch values of one reaction, by latch
  reaction record_;                  // handed to the sink, its room kept
  bdd_crossed_partition partition_;  // the partitions of the groups of splitters, kept
};

#endif
