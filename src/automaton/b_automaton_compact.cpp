// The reactions of one state, one per distinct (successor, emitted outputs),
// computed on the functions of the circuit rather than class by class.
#include "b_automaton_compact.h"

#include "diagnostics.h"
#include "stop_request.h"

#include "b_automaton.h"
#include "b_automaton_internal.h"
#include "bddpp_compose.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

compact_reactions::compact_reactions(b_automaton& automaton, std::size_t global_nodes)
    : automaton_(automaton),
      m_(automaton.manager_associe()),
      nb_state_(automaton.nb_state_vars()),
      circuit_(automaton.dated()),
      global_nodes_(global_nodes),
      factor_maker_(*m_),
      partition_(*m_) {
  const Bddexpressionwood& wood = *automaton.wood;
  const std::size_t count = static_cast<std::size_t>(m_->nb_vars);
  substitute_.resize(count);
  substituted_.assign(count, 0);
  columns_of_output_.resize(circuit_.output_vars.size());
  for (std::size_t c = 0; c < circuit_.output_columns.size(); ++c) {
    const auto at = std::find(circuit_.output_vars.begin(), circuit_.output_vars.end(), circuit_.output_columns[c]);
    if (at != circuit_.output_vars.end()) {
      const std::size_t o = static_cast<std::size_t>(at - circuit_.output_vars.begin());
      columns_of_output_[o].push_back(c);
      sorted_values_.push_back(static_cast<std::size_t>(nb_state_) + o);
    }
  }
  for (const std::vector<std::size_t>& columns : columns_of_output_) streamable_ = streamable_ && !columns.empty();
  sorted_values_.insert(sorted_values_.begin(), static_cast<std::size_t>(nb_state_), 0);
  for (int k = 0; k < nb_state_; ++k) sorted_values_[static_cast<std::size_t>(k)] = static_cast<std::size_t>(k);

  right_.resize(circuit_.order.size());
  for (std::size_t s = 0; s < circuit_.order.size(); ++s) {
    const Bddexpression* e = automaton_equation_at(wood, circuit_.order[s]);
    const bdd& right = e->right_member;
    if (right.manager_ref() != m_ || right.node() == nullptr) {
      // An equation without a function of this manager has no value.
      readable_ = false;
      continue;
    }
    right_[s] = right;
  }
}

void compact_reactions::compose_globally() {
  if (composed_) return;
  // Every equation as a function of the latches and the inputs, once for
  // all states: each state then only restricts the functions it needs. The
  // equations come in dependency order, so each variable an equation
  // defines is replaced by its function before any reader is composed.
  // Functions of the latches may be far larger than those of the inputs
  // under one state: past a bound on the nodes they make, none is kept and
  // each state composes the equations under its own latch values instead.
  // This is the first state's work (on s5378, seconds of it): it is done
  // when that state needs it, and stops with it.
  global_.clear();
  all_determined_ = true;
  bdd_composer composer(*m_);
  composer.stop_above(m_->unique_table.size() + global_nodes_);
  for (std::size_t s = 0; s < circuit_.order.size(); ++s) {
    if (right_[s].node() == nullptr) {
      global_.emplace_back();
      continue;
    }
    if (composer.stopped()) continue;
    const bdd function = composer.compose(right_[s]);
    if (composer.stopped()) continue;
    global_.push_back(function);
    for (const long id : bdd_support_ids(function)) {
      const long index = m_->index_of_id[static_cast<std::size_t>(id)];
      if (index >= nb_state_ && circuit_.is_input[static_cast<std::size_t>(index)] == 0) all_determined_ = false;
    }
    if (circuit_.defined[s] >= 0) composer.substitute(circuit_.defined[s], function);
  }
  by_state_ = composer.stopped();
  if (by_state_) {
    global_.clear();
    all_determined_ = false;
  }
  composed_ = true;
}

bool compact_reactions::applies_to(b_automaton& automaton) {
  const b_automaton::dated_circuit& circuit = automaton.dated();
  if (!circuit.latches_first) return false;
  // A latch output that an equation defines takes, in a reaction, the value
  // the evaluation order gives it, which the functions of the latches do
  // not follow.
  for (int k = 0; k < automaton.nb_state_vars(); ++k) {
    if (circuit.has_equation[static_cast<std::size_t>(k)] != 0) return false;
  }
  return true;
}

bool compact_reactions::of_state(const state_value& state, std::vector<compact_reaction>& out) {
  out.clear();
  state_literals_.assign(std::max<std::size_t>(static_cast<std::size_t>(m_->nb_vars), state.size()), 2);
  state.put(state_literals_.data());
  if (circuit_.order.empty() || !from_functions(out)) return from_classes(out);
  return true;
}

bool compact_reactions::reactions_of(const state_value& state, reaction_sink& sink) {
  // A state's diagrams may grow for hours before its first reaction: their
  // operations stop once the exploration is asked to stop, and the state
  // keeps the reactions handed over before.
  const bdd_stop_on_request stopping(*m_, true);
  try {
    return reactions_of_state(state, sink);
  } catch (const bdd_store_full&) {
    bdd_drop_stopped_work(*m_);
    // What the operation stopped was making may be half made.
    forget_partitions();
    found_.clear();
    record_ = reaction{};
    vorlisk::note_stopped_short();
    return true;
  }
}

void compact_reactions::hand_record(reaction_sink& sink) {
  // The sink's own work on diagrams is not stopped in the middle.
  const bdd_stop_on_request handing(*m_, false);
  sink.take(record_);
}

bool compact_reactions::reactions_of_state(const state_value& state, reaction_sink& sink) {
  state_literals_.assign(std::max<std::size_t>(static_cast<std::size_t>(m_->nb_vars), state.size()), 2);
  state.put(state_literals_.data());
  if (!circuit_.order.empty() && readable_ && restrict_to_state()) {
    if (streamable_ && !few_inputs_read()) {
      stream_reactions(sink);
      return true;
    }
    found_.clear();
    partition_blocks(found_);
  } else if (!of_state(state, found_)) {
    return false;
  }
  // The order of the compact machine: by successor name, then outputs.
  const std::size_t n = found_.size();
  std::vector<bdd> actions(n);
  std::vector<std::string> names(n);
  std::vector<std::string> columns(n);
  bdd_literal_list emitted;
  for (std::size_t i = 0; i < n; ++i) {
    const compact_reaction& r = found_[i];
    emitted.clear();
    columns[i].assign(circuit_.output_columns.size(), '0');
    for (std::size_t o = 0; o < circuit_.output_vars.size(); ++o) {
      if (r.emitted[o] == 0) continue;
      emitted.emplace_back(circuit_.output_vars[o], 1);
      for (const std::size_t c : columns_of_output_[o]) columns[i][c] = '1';
    }
    actions[i] = automaton_.actions_of(emitted);
    names[i] = r.next.name();
  }
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return compact_precedes(names[a], columns[a], names[b], columns[b]); });
  for (const std::size_t i : order) {
    if (vorlisk::stop_here()) break;
    compact_reaction& r = found_[i];
    record_.next = std::move(r.next);
    record_.actions = std::move(actions[i]);
    record_.condition = std::move(r.condition);
    record_.factors = std::move(r.factors);
    record_.columns = std::move(columns[i]);
    hand_record(sink);
  }
  found_.clear();
  return true;
}

bool compact_reactions::from_functions(std::vector<compact_reaction>& out) {
  if (!readable_ || !restrict_to_state()) return false;
  partition_blocks(out);
  return true;
}

bool compact_reactions::few_inputs_read() {
  read_by_splitter_.assign(m_->index_of_id.size(), 0);
  std::size_t read = 0;
  for (const value_of& v : latch_and_output_values()) {
    if (v.constant != -1) continue;
    for (const long id : bdd_support_ids(v.function)) {
      char& mark = read_by_splitter_[static_cast<std::size_t>(id)];
      if (mark == 0) ++read;
      mark = 1;
    }
  }
  std::fill(read_by_splitter_.begin(), read_by_splitter_.end(), 0);
  return read <= walk_above_;
}

void compact_reactions::distinct_splitters(const std::vector<value_of>& values, std::vector<bdd>& splitters,
                                           std::vector<std::size_t>& value_position) const {
  std::unordered_map<bdd, std::size_t, bdd_hash> position;
  splitters.clear();
  value_position.assign(values.size(), 0);
  for (std::size_t v = 0; v < values.size(); ++v) {
    if (values[v].constant != -1) continue;
    const bdd splitter = bdd_positive(*m_, values[v].function);
    const auto [at, fresh] = position.emplace(splitter, splitters.size());
    if (fresh) splitters.push_back(splitter);
    value_position[v] = at->second;
  }
}

void compact_reactions::partition_blocks(std::vector<compact_reaction>& out) {
  const std::vector<value_of> values = latch_and_output_values();
  std::vector<bdd> splitters;
  std::vector<std::size_t> value_position;
  distinct_splitters(values, splitters, value_position);

  out.clear();
  for (bdd_crossed_partition::block& b : partition_.blocks(splitters)) {
    compact_reaction r;
    const auto value = [&](std::size_t at) -> int {
      const value_of& v = values[at];
      if (v.constant != -1) return v.constant;
      const char bit = b.bits[value_position[at]];
      return (bit == 1) == (v.function.link_type() == 1) ? 1 : 0;
    };
    next_values_.resize(static_cast<std::size_t>(nb_state_));
    for (int k = 0; k < nb_state_; ++k) next_values_[static_cast<std::size_t>(k)] = value(static_cast<std::size_t>(k));
    r.next.assign(next_values_.data(), nb_state_, nb_state_);
    for (std::size_t o = 0; o < circuit_.output_vars.size(); ++o) {
      r.emitted.push_back(value(static_cast<std::size_t>(nb_state_) + o) == 1 ? 1 : 0);
    }
    if (b.factors.size() == 1) {
      r.condition = b.factors.front();
    } else if (b.factors.empty()) {
      r.condition = m_->Bdd_one();
    } else {
      if (conditions_) r.condition = Bdd_product_of_factors(*m_, b.factors);
      r.factors = std::move(b.factors);
    }
    out.push_back(std::move(r));
  }
}

bool compact_reactions::restrict_to_state() {
  compose_globally();
  // Under a state that fixes every latch, a function of the latches and
  // inputs is one of the inputs only; otherwise each equation is checked:
  // one that still reads something other than an input has no value
  // everywhere, and the classes tell where.
  bool free_latch = false;
  for (int k = 0; k < nb_state_; ++k) free_latch = free_latch || state_literals_[static_cast<std::size_t>(k)] == 2;
  const bool check = free_latch || !all_determined_;
  std::fill(substituted_.begin(), substituted_.end(), 0);
  // Without functions of the latches, each equation is composed under the
  // latch values, in dependency order.
  std::unique_ptr<bdd_composer> composer;
  if (by_state_) {
    composer = std::make_unique<bdd_composer>(*m_);
    for (int k = 0; k < nb_state_; ++k) {
      const int value = state_literals_[static_cast<std::size_t>(k)];
      if (value != 2) composer->substitute(k, value == 1 ? m_->Bdd_one() : m_->Bdd_zero());
    }
  }
  for (std::size_t s = 0; s < circuit_.order.size(); ++s) {
    const long defined = circuit_.defined[s];
    if (!check && defined < 0) continue;
    // The latches come first in the variable order.
    const bdd function = composer ? composer->compose(right_[s])
                                  : bdd_restrict_leading(*m_, global_[s], state_literals_.data(), nb_state_);
    if (composer && defined >= 0) composer->substitute(defined, function);
    if (check) {
      for (const long id : bdd_support_ids(function)) {
        if (circuit_.is_input[static_cast<std::size_t>(m_->index_of_id[static_cast<std::size_t>(id)])] == 0) {
          return false;
        }
      }
    }
    if (defined >= 0) {
      substitute_[static_cast<std::size_t>(defined)] = function;
      substituted_[static_cast<std::size_t>(defined)] = 1;
    }
  }
  for (int k = 0; k < nb_state_; ++k) {
    const int value = state_literals_[static_cast<std::size_t>(k)];
    if (value == 2) continue;
    substitute_[static_cast<std::size_t>(k)] = value == 1 ? m_->Bdd_one() : m_->Bdd_zero();
    substituted_[static_cast<std::size_t>(k)] = 1;
  }
  return true;
}

std::vector<compact_reactions::value_of> compact_reactions::latch_and_output_values() const {
  const auto value_of_variable = [&](long index, int otherwise) -> value_of {
    if (index < 0) return {otherwise, bdd()};
    const std::size_t i = static_cast<std::size_t>(index);
    if (substituted_[i] == 0) return {otherwise, bdd()};
    const bdd& f = substitute_[i];
    if (m_->Bdd_is_one_tautologic(f)) return {1, bdd()};
    if (m_->Bdd_is_zero_tautologic(f)) return {0, bdd()};
    return {-1, f};
  };
  std::vector<value_of> values;
  for (int k = 0; k < nb_state_; ++k)
    values.push_back(value_of_variable(circuit_.next_source[static_cast<std::size_t>(k)], 2));
  // An output that is a latch output shows the latch in the state left.
  for (const long index : circuit_.output_vars) {
    if (index < nb_state_) {
      values.push_back({state_literals_[static_cast<std::size_t>(index)], bdd()});
    } else {
      values.push_back(value_of_variable(index, 0));
    }
  }
  return values;
}

bool compact_reactions::from_classes(std::vector<compact_reaction>& out) {
  const std::size_t size = automaton_.value_vector_size();
  std::vector<int> current(size, 2);
  std::vector<int> next(size, 2);
  std::copy(state_literals_.begin(), state_literals_.begin() + nb_state_, current.begin());
  const bdd state_cube = m_->Literals_to_bdd(current.data());

  std::map<std::pair<std::vector<int>, std::vector<char>>, bdd> merged;
  std::vector<std::pair<std::vector<int>, std::vector<char>>> found_order;
  // The classes' trace belongs to the class-by-class run.
  vorlisk::quiet_diagnostics quiet;
  const std::list<bdd> classes = automaton_.old_sensibilite_entrees(state_cube);
  for (const bdd& input_class : classes) {
    if (vorlisk::stop_here()) break;
    const bdd context = m_->Bdd_and(input_class, state_cube);
    if (m_->Bdd_is_one_tautologic(context)) {
      std::fill(current.begin(), current.end(), 2);
    } else {
      m_->Bdd_to_literals(context, current.data());
    }
    if (automaton_.evaluation_etat_suivant(current.data(), 0, next.data()) == 0) {
      // Once more, reporting: the evaluation shows why.
      quiet.release();
      automaton_.evaluation_etat_suivant(current.data(), 1, next.data());
      return false;
    }
    std::pair<std::vector<int>, std::vector<char>> key;
    for (int k = 0; k < nb_state_; ++k) {
      const int v = next[static_cast<std::size_t>(k)];
      key.first.push_back(v == 0 || v == 1 ? v : 2);
    }
    for (const long index : circuit_.output_vars) {
      const int v =
          index < nb_state_ ? current[static_cast<std::size_t>(index)] : next[static_cast<std::size_t>(index)];
      key.second.push_back(v == 1 ? 1 : 0);
    }
    const auto [where, fresh] = merged.emplace(key, input_class);
    if (fresh) {
      found_order.push_back(key);
    } else {
      where->second = m_->Bdd_or(where->second, input_class);
    }
  }
  for (const auto& key : found_order) {
    out.push_back({state_value(key.first.data(), nb_state_, nb_state_), key.second, merged[key], {}});
  }
  return true;
}
