// The reactions of one state, one per distinct (successor, emitted outputs),
// computed on the functions of the circuit rather than class by class.
#include "b_automaton_compact.h"

#include "diagnostics.h"

#include "b_automaton.h"
#include "b_automaton_internal.h"
#include "bddpp_compose.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>

compact_reactions::compact_reactions(b_automaton& automaton, std::size_t global_nodes)
    : automaton_(automaton), m_(automaton.manager_associe()), nb_state_(automaton.nb_state_vars()),
      factor_maker_(*m_) {
  const Bddexpressionwood& wood = *automaton.wood;
  const std::size_t count = static_cast<std::size_t>(m_->nb_vars);
  has_equation_.assign(count, 0);
  for (const int slot : wood.earliest_sort()) {
    const Bddexpression* e = automaton_equation_at(wood, slot);
    if (e == nullptr) continue;
    order_.push_back(slot);
    const long defined = automaton_left_index(m_, *e);
    defined_.push_back(defined);
    if (defined >= 0) has_equation_[static_cast<std::size_t>(defined)] = 1;
  }

  // A latch takes the value of the variable its next-state name designates,
  // as the reaction evaluation does.
  for (int k = 0; k < nb_state_; ++k) {
    next_source_.push_back(automaton_next_source(m_, automaton.next_state_var_names, nb_state_, k));
  }

  is_input_.assign(count, 0);
  for (int j = 0; j < automaton.nb_inputs(); ++j) {
    const long index = m_->Index_var_by_name(automaton.nom_input(j));
    if (index >= 0) is_input_[static_cast<std::size_t>(index)] = 1;
  }
  std::vector<char> is_output(count, 0);
  for (int i = 0; i < automaton.nb_outputs(); ++i) {
    const long index = m_->Index_var_by_name(automaton.nom_output(i));
    if (index >= 0) is_output[static_cast<std::size_t>(index)] = 1;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (is_output[i] != 0) output_vars_.push_back(static_cast<long>(i));
  }
  substitute_.resize(count);
  substituted_.assign(count, 0);
  const std::vector<std::string> names = automaton.output_order.empty() ? automaton.output_names : automaton.output_order;
  for (const std::string& name : names) output_columns_.push_back(m_->Index_var_by_name(name));
  columns_of_output_.resize(output_vars_.size());
  for (std::size_t c = 0; c < output_columns_.size(); ++c) {
    const auto at = std::find(output_vars_.begin(), output_vars_.end(), output_columns_[c]);
    if (at != output_vars_.end()) {
      const std::size_t o = static_cast<std::size_t>(at - output_vars_.begin());
      columns_of_output_[o].push_back(c);
      sorted_values_.push_back(static_cast<std::size_t>(nb_state_) + o);
    }
  }
  for (const std::vector<std::size_t>& columns : columns_of_output_) streamable_ = streamable_ && !columns.empty();
  sorted_values_.insert(sorted_values_.begin(), static_cast<std::size_t>(nb_state_), 0);
  for (int k = 0; k < nb_state_; ++k) sorted_values_[static_cast<std::size_t>(k)] = static_cast<std::size_t>(k);

  // Every equation as a function of the latches and the inputs, once for
  // all states: each state then only restricts the functions it needs. The
  // equations come in dependency order, so each variable an equation
  // defines is replaced by its function before any reader is composed.
  // Functions of the latches may be far larger than those of the inputs
  // under one state: past a bound on the nodes they make, none is kept and
  // each state composes the equations under its own latch values instead.
  bdd_composer composer(*m_);
  composer.stop_above(m_->unique_table.size() + global_nodes);
  right_.resize(order_.size());
  for (std::size_t s = 0; s < order_.size(); ++s) {
    const Bddexpression* e = automaton_equation_at(wood, order_[s]);
    const bdd& right = e->right_member;
    if (right.manager_ref() != m_ || right.node() == nullptr) {
      // An equation without a function of this manager has no value.
      readable_ = false;
      global_.emplace_back();
      continue;
    }
    right_[s] = right;
    if (composer.stopped()) continue;
    const bdd function = composer.compose(right);
    if (composer.stopped()) continue;
    global_.push_back(function);
    for (const long id : bdd_support_ids(function)) {
      const long index = m_->index_of_id[static_cast<std::size_t>(id)];
      if (index >= nb_state_ && is_input_[static_cast<std::size_t>(index)] == 0) all_determined_ = false;
    }
    if (defined_[s] >= 0) composer.substitute(defined_[s], function);
  }
  by_state_ = composer.stopped();
  if (by_state_) {
    global_.clear();
    all_determined_ = false;
  }
}

bool compact_reactions::applies_to(const b_automaton& automaton) {
  bddpp_manager* manager = automaton.manager_associe();
  const int nb_state = automaton.nb_state_vars();
  if (nb_state > manager->nb_vars || nb_state > static_cast<int>(automaton.state_var_names.size())) return false;
  for (int k = 0; k < nb_state; ++k) {
    if (manager->Name_var_by_index(k) != automaton.state_var_names[static_cast<std::size_t>(k)]) return false;
  }
  return true;
}

bool compact_reactions::of_state(const state_value& state, std::vector<compact_reaction>& out) {
  out.clear();
  state_literals_.assign(std::max<std::size_t>(static_cast<std::size_t>(m_->nb_vars), state.size()), 2);
  state.put(state_literals_.data());
  if (order_.empty() || !from_functions(out)) return from_classes(out);
  return true;
}

bool compact_reactions::reactions_of(const state_value& state, reaction_sink& sink) {
  state_literals_.assign(std::max<std::size_t>(static_cast<std::size_t>(m_->nb_vars), state.size()), 2);
  state.put(state_literals_.data());
  if (!order_.empty() && readable_ && restrict_to_state()) {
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
    columns[i].assign(output_columns_.size(), '0');
    for (std::size_t o = 0; o < output_vars_.size(); ++o) {
      if (r.emitted[o] == 0) continue;
      emitted.emplace_back(output_vars_[o], 1);
      for (const std::size_t c : columns_of_output_[o]) columns[i][c] = '1';
    }
    actions[i] = automaton_.actions_of(emitted);
    names[i] = r.next.name();
  }
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return compact_precedes(names[a], columns[a], names[b], columns[b]);
  });
  for (const std::size_t i : order) {
    compact_reaction& r = found_[i];
    record_.next = std::move(r.next);
    record_.actions = std::move(actions[i]);
    record_.condition = std::move(r.condition);
    record_.factors = std::move(r.factors);
    sink.take(record_);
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
  for (crossing& b : crossed_blocks(splitters)) {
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
    for (std::size_t o = 0; o < output_vars_.size(); ++o) {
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
  for (std::size_t s = 0; s < order_.size(); ++s) {
    const long defined = defined_[s];
    if (!check && defined < 0) continue;
    // The latches come first in the variable order.
    const bdd function = composer ? composer->compose(right_[s])
                                  : bdd_restrict_leading(*m_, global_[s], state_literals_.data(), nb_state_);
    if (composer && defined >= 0) composer->substitute(defined, function);
    if (check) {
      for (const long id : bdd_support_ids(function)) {
        if (is_input_[static_cast<std::size_t>(m_->index_of_id[static_cast<std::size_t>(id)])] == 0) {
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
  for (int k = 0; k < nb_state_; ++k) values.push_back(value_of_variable(next_source_[static_cast<std::size_t>(k)], 2));
  // An output that is a latch output shows the latch in the state left.
  for (const long index : output_vars_) {
    if (index < nb_state_) {
      values.push_back({state_literals_[static_cast<std::size_t>(index)], bdd()});
    } else {
      values.push_back(value_of_variable(index, 0));
    }
  }
  return values;
}

std::size_t compact_reactions::group_of_splitters(const std::vector<bdd>& splitters,
                                                  std::vector<std::size_t>& group) const {
  group.resize(splitters.size());
  for (std::size_t i = 0; i < group.size(); ++i) group[i] = i;
  const auto root = [&](std::size_t i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
  };
  std::unordered_map<long, std::size_t> reader_of_input;
  for (std::size_t i = 0; i < splitters.size(); ++i) {
    for (const long id : bdd_support_ids(splitters[i])) {
      const auto [at, fresh] = reader_of_input.emplace(id, i);
      if (!fresh) group[root(i)] = root(at->second);
    }
  }
  // Every splitter below its root, then the roots numbered in order.
  for (std::size_t i = 0; i < group.size(); ++i) group[i] = root(i);
  std::vector<std::size_t> number(splitters.size(), 0);
  std::size_t count = 0;
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (group[i] == i) number[i] = count++;
  }
  for (std::size_t i = 0; i < group.size(); ++i) group[i] = number[group[i]];
  return count;
}

void compact_reactions::stream_reactions(reaction_sink& sink) {
  const std::vector<value_of> values = latch_and_output_values();
  std::vector<bdd> splitters;
  std::vector<std::size_t> value_position;
  distinct_splitters(values, splitters, value_position);

  // Depth first over the values in the compact machine's order, 0 before 1:
  // the leaves come in that order, each block final when it is reached. A
  // block is kept as its factors, functions of pairwise disjoint inputs that
  // do not decompose further: a splitter cuts only the product of the
  // factors that share inputs with it, and the factors of each part are
  // those of that cut product beside the others. The cuts are thus made on
  // small functions, and the factors are those the writer covers. What is
  // kept is the path from the top to the block at hand.
  std::vector<signed char> bits(splitters.size(), -1);  // by splitter: 1 inside, 0 outside, -1 not cut yet
  emitted_key_.assign(output_vars_.size(), '0');
  next_values_.resize(static_cast<std::size_t>(nb_state_));
  read_by_splitter_.assign(m_->index_of_id.size(), 0);
  bdd_literal_list emitted_literals;
  const auto value = [&](std::size_t at) -> int {
    const value_of& v = values[at];
    if (v.constant != -1) return v.constant;
    return (bits[value_position[at]] == 1) == (v.function.link_type() == 1) ? 1 : 0;
  };
  const auto hand = [&](const std::vector<bdd>& factors) {
    for (int k = 0; k < nb_state_; ++k) next_values_[static_cast<std::size_t>(k)] = value(static_cast<std::size_t>(k));
    record_.next.assign(next_values_.data(), nb_state_, nb_state_);
    for (std::size_t o = 0; o < output_vars_.size(); ++o) {
      emitted_key_[o] = value(static_cast<std::size_t>(nb_state_) + o) == 1 ? '1' : '0';
    }
    // Few sets of outputs are emitted: each product is made once.
    auto actions = actions_of_emitted_.find(emitted_key_);
    if (actions == actions_of_emitted_.end()) {
      emitted_literals.clear();
      for (std::size_t o = 0; o < output_vars_.size(); ++o) {
        if (emitted_key_[o] == '1') emitted_literals.emplace_back(output_vars_[o], 1);
      }
      if (actions_of_emitted_.size() > (std::size_t{1} << 16)) actions_of_emitted_.clear();
      actions = actions_of_emitted_.emplace(emitted_key_, automaton_.actions_of(emitted_literals)).first;
    }
    record_.actions = actions->second;
    record_.factors.clear();
    if (factors.size() == 1) {
      record_.condition = factors.front();
    } else if (factors.empty()) {
      record_.condition = m_->Bdd_one();
    } else {
      record_.factors = factors;
      if (conditions_) {
        record_.condition = Bdd_product_of_factors(*m_, factors);
      } else {
        record_.condition = bdd();
      }
    }
    sink.take(record_);
    // The blocks handed over are dead once the sink has them.
    m_->Bdd_safe_point();
  };
  const auto reads_marked = [&](const bdd& f) {
    for (const long id : bdd_support_ids(f)) {
      if (read_by_splitter_[static_cast<std::size_t>(id)] != 0) return true;
    }
    return false;
  };
  const std::function<void(std::size_t, const std::vector<bdd>&)> descend = [&](std::size_t level,
                                                                                const std::vector<bdd>& block) {
    // The values already known over the block do not cut it.
    const auto known = [&](std::size_t at) { return values[at].constant != -1 || bits[value_position[at]] != -1; };
    while (level < sorted_values_.size() && known(sorted_values_[level])) ++level;
    if (level == sorted_values_.size()) {
      hand(block);
      return;
    }
    const std::size_t at = sorted_values_[level];
    const std::size_t p = value_position[at];
    const bdd& splitter = splitters[p];
    // The factors the splitter shares inputs with, as one product; the others.
    for (const long id : bdd_support_ids(splitter)) read_by_splitter_[static_cast<std::size_t>(id)] = 1;
    bdd cut = m_->Bdd_one();
    std::vector<bdd> others;
    for (const bdd& g : block) {
      if (reads_marked(g)) {
        cut = m_->Bdd_and(cut, g);
      } else {
        others.push_back(g);
      }
    }
    for (const long id : bdd_support_ids(splitter)) read_by_splitter_[static_cast<std::size_t>(id)] = 0;
    const bdd inside = m_->Bdd_and(cut, splitter);
    const auto take = [&](signed char bit, const std::vector<bdd>& part) {
      bits[p] = bit;
      descend(level + 1, part);
    };
    if (m_->Bdd_is_zero_tautologic(inside)) {
      take(0, block);
    } else if (inside == cut) {
      take(1, block);
    } else {
      const auto part_of = [&](const bdd& f) {
        std::vector<bdd> part = others;
        for (const bdd& g : factor_maker_.factors(f)) part.push_back(g);
        return part;
      };
      // The value 0 first: outside a positive function, inside a negative one.
      if (values[at].function.link_type() == 1) {
        take(0, part_of(m_->Bdd_and(cut, m_->Bdd_not(splitter))));
        take(1, part_of(inside));
      } else {
        take(1, part_of(inside));
        take(0, part_of(m_->Bdd_and(cut, m_->Bdd_not(splitter))));
      }
    }
    bits[p] = -1;
  };
  descend(0, {});
  record_ = reaction{};
}

std::vector<compact_reactions::crossing> compact_reactions::crossed_blocks(const std::vector<bdd>& splitters) {
  // Splitters that read no input in common split the input space
  // independently: each group of splitters linked by shared inputs is
  // partitioned alone, over its own inputs, and the blocks of the groups are
  // then crossed. Most of the work is thus done on small functions.
  std::vector<std::size_t> group;
  const std::size_t nb_groups = group_of_splitters(splitters, group);
  std::vector<std::vector<std::size_t>> groups(nb_groups);  // the positions of the splitters of each group
  for (std::size_t i = 0; i < splitters.size(); ++i) groups[group[i]].push_back(i);

  std::vector<std::vector<crossing>> group_blocks;
  for (std::vector<std::size_t>& members : groups) group_blocks.push_back(group_partition(splitters, std::move(members)));
  // The smallest partitions first keep the partial crossings small.
  std::stable_sort(group_blocks.begin(), group_blocks.end(),
                   [](const std::vector<crossing>& a, const std::vector<crossing>& b) { return a.size() < b.size(); });
  // Each reaction's condition is the product of one block of every group:
  // functions of disjoint inputs, kept as factors. Their product is built
  // only when asked for.
  std::vector<crossing> blocks{{{}, std::vector<char>(splitters.size(), 0)}};
  for (const std::vector<crossing>& parts : group_blocks) {
    std::vector<crossing> crossed;
    crossed.reserve(blocks.size() * parts.size());
    for (const crossing& b : blocks) {
      for (const crossing& part : parts) {
        crossing both{b.factors, b.bits};
        const bdd& inputs = part.factors.front();
        if (!m_->Bdd_is_one_tautologic(inputs)) both.factors.push_back(inputs);
        for (std::size_t p = 0; p < both.bits.size(); ++p) both.bits[p] |= part.bits[p];
        crossed.push_back(std::move(both));
      }
    }
    blocks.swap(crossed);
  }
  return blocks;
}

std::vector<compact_reactions::crossing> compact_reactions::group_partition(const std::vector<bdd>& splitters,
                                                                            std::vector<std::size_t> members) {
  // Functions of many inputs first: the blocks they make are then cut by
  // the smaller functions, which costs less than the other way round.
  std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
    return bdd_support_ids(splitters[a]).size() > bdd_support_ids(splitters[b]).size();
  });
  std::vector<bdd> functions;
  for (const std::size_t i : members) functions.push_back(splitters[i]);
  // States often give a group the same functions: its partition is kept.
  const kept_partition& kept = partition_of(functions);
  std::vector<crossing> blocks;
  blocks.reserve(kept.blocks.size());
  for (const bdd_block& kept_block : kept.blocks) {
    crossing b{{kept_block.inside}, std::vector<char>(splitters.size(), 0)};
    for (std::size_t k = 0; k < members.size(); ++k) b.bits[members[k]] = kept_block.values[k];
    blocks.push_back(std::move(b));
  }
  return blocks;
}

const compact_reactions::kept_partition& compact_reactions::partition_of(const std::vector<bdd>& members) {
  const auto found = partitions_.find(members);
  if (found != partitions_.end()) return found->second;
  if (kept_blocks_ > (std::size_t{1} << 18)) {
    partitions_.clear();
    kept_blocks_ = 0;
  }
  kept_partition kept{bdd_partition(*m_, members)};
  kept_blocks_ += kept.blocks.size();
  return partitions_.emplace(members, std::move(kept)).first->second;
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
    for (const long index : output_vars_) {
      const int v = index < nb_state_ ? current[static_cast<std::size_t>(index)]
                                      : next[static_cast<std::size_t>(index)];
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
