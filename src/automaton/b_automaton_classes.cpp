// The reactions of a state, class by class.
#include "b_automaton_classes.h"

#include "b_automaton.h"
#include "diagnostics.h"

#include <algorithm>

class_reactions::class_reactions(b_automaton& automaton)
    : automaton_(automaton),
      nb_state_(automaton.nb_state_vars()),
      current_(automaton.value_vector_size(), 2),
      next_(automaton.value_vector_size(), 2),
      latches_(static_cast<std::size_t>(std::max(nb_state_, 0)), 2),
      output_columns_(automaton.output_columns()) {}

void class_reactions::forget_kept() {
  automaton_.forget_kept_actions();
  columns_of_.clear();
}

void class_reactions::hand(const bdd& input_class, const bdd_literal_list* literals, reaction_sink& sink) {
  record_.next.assign(next_.data(), nb_state_, automaton_.known_latches());
  record_.actions = automaton_.emitted_outputs(current_.data(), next_.data());
  record_.condition = input_class;
  record_.literals = literals;
  if (columns_wanted_) {
    // Few sets of outputs are emitted: the columns of each are made once.
    auto columns = columns_of_.find(record_.actions);
    if (columns == columns_of_.end()) {
      columns = columns_of_.emplace(record_.actions, emitted_columns(*automaton_.manager_associe(), output_columns_, record_.actions)).first;
    }
    record_.columns = columns->second;
  }
  sink.take(record_);
}

bool class_reactions::reactions_of(const state_value& state, reaction_sink& sink) {
  state.put(latches_.data());
  // The classes handed over while the analysis goes on; their reactions
  // never fail, but a failure would still end the exploration.
  bool failed = false;
  // The source vector of each is written over one that holds the latches
  // and 2 at every other entry, and made so again once its reaction is
  // handed over.
  std::fill(current_.begin(), current_.end(), 2);
  automaton_.put_reaction_literals(bdd_literal_list(), latches_.data(), current_.data());
  const b_automaton::class_taker take = [&](const bdd& input_class, const bdd_literal_list& literals) {
    if (failed) return;
    automaton_.put_class_literals(literals, current_.data());
    // hand() reads only the outcome of the reaction.
    if (automaton_.outcome_of_taken_class(current_.data(), 1, next_.data()) == 0) {
      failed = true;
      return;
    }
    hand(input_class, &literals, sink);
    automaton_.clear_class_literals(literals, current_.data());
  };
  // When latch values do not stand for a state, the state is its cube.
  const bool by_values = automaton_.latch_values_suffice();
  const bdd cube = by_values ? bdd() : automaton_.state_cube(latches_.data());
  const std::list<bdd> classes = by_values ? automaton_.input_classes_of(latches_.data(), &products_, take)
                                           : automaton_.old_sensibilite_entrees(cube);
  if (failed) return false;
  vorlisk::flush_if_due();
  // The classes the analysis gives back once it is over.
  const bool with_products = by_values && products_.size() == classes.size();
  std::size_t class_number = 0;
  for (const bdd& input_class : classes) {
    const bdd_literal_list* literals =
        with_products && products_[class_number] ? &*products_[class_number] : nullptr;
    if (literals != nullptr) {
      automaton_.fill_reaction_vector(*literals, latches_.data(), current_);
    } else if (by_values) {
      automaton_.fill_reaction_vector(input_class, latches_.data(), current_);
    } else {
      automaton_.fill_reaction_vector(input_class, cube, current_);
    }
    if (automaton_.evaluation_of_class(class_number++, current_.data(), 1, next_.data()) == 0) return false;
    hand(input_class, literals, sink);
  }
  return true;
}
