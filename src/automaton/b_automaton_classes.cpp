// The reactions of a state, class by class.
#include "b_automaton_classes.h"

#include <algorithm>
#include <utility>

class_reactions::class_reactions(b_automaton& automaton)
    : automaton_(automaton),
      nb_state_(automaton.nb_state_vars()),
      latches_(static_cast<std::size_t>(std::max(nb_state_, 0)), 2),
      output_columns_(automaton.output_columns()) {}

void class_reactions::forget_kept() {
  automaton_.forget_kept_actions();
  columns_of_.clear();
}

void class_reactions::take(class_outcome& outcome) {
  if (outcome.failed) {
    failed_ = true;
    return;
  }
  record_.next.assign(outcome.next_latches, nb_state_, known_latches_);
  record_.actions = std::move(outcome.actions);
  record_.condition = *outcome.function;
  record_.literals = outcome.literals;
  if (columns_wanted_) {
    // Few sets of outputs are emitted: the columns of each are made once.
    auto columns = columns_of_.find(record_.actions);
    if (columns == columns_of_.end()) {
      columns = columns_of_
                    .emplace(record_.actions,
                             emitted_columns(*automaton_.manager_associe(), output_columns_, record_.actions))
                    .first;
    }
    record_.columns = columns->second;
  }
  sink_->take(record_);
}

bool class_reactions::reactions_of(const state_value& state, reaction_sink& sink) {
  state.put(latches_.data());
  sink_ = &sink;
  known_latches_ = automaton_.known_latches();
  failed_ = false;
  automaton_.class_outcomes(latches_.data(), *this);
  sink_ = nullptr;
  return !failed_;
}
