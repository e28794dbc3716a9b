// The reactions of one state, one per distinct (successor, emitted outputs),
// computed on the functions of the circuit rather than class by class.
#include "b_automaton_compact.h"

#include "diagnostics.h"

#include "b_automaton.h"
#include "b_automaton_internal.h"

#include <algorithm>
#include <map>

compact_reactions::compact_reactions(b_automaton& automaton)
    : automaton_(automaton), m_(automaton.manager_associe()), nb_state_(automaton.nb_state_vars()) {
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

  // Every equation as a function of the latches and the inputs, once for
  // all states: each state then only restricts the functions it needs.
  for (std::size_t s = 0; s < order_.size(); ++s) {
    const Bddexpression* e = automaton_equation_at(wood, order_[s]);
    const bdd& right = e->right_member;
    if (right.manager_ref() != m_ || right.node() == nullptr) {
      // An equation without a function of this manager has no value.
      readable_ = false;
      global_.emplace_back();
      continue;
    }
    const bdd function = compose(right);
    global_.push_back(function);
    if (function.node() != m_->one_node) {
      for (const long id : *function.node()->support) {
        const long index = m_->index_of_id[static_cast<std::size_t>(id)];
        if (index >= nb_state_ && is_input_[static_cast<std::size_t>(index)] == 0) all_determined_ = false;
      }
    }
    const long defined = defined_[s];
    if (defined >= 0) {
      substitute_[static_cast<std::size_t>(defined)] = function;
      substituted_[static_cast<std::size_t>(defined)] = 1;
    }
  }
  memo_.clear();
}

// The function f restricted to the current state. The latches come first in
// the variable order, so under a state that fixes them the restriction is the
// node reached by following their values from the root.
bdd compact_reactions::under_state(const bdd& f) {
  if (f.node() == m_->one_node) return f;
  bdd_node* walk = f.node();
  int walk_sign = f.link_type();
  for (;;) {
    if (walk == m_->one_node) return bdd(m_, walk_sign, walk);
    const long index = m_->index_of_id[static_cast<std::size_t>(walk->var_id)];
    if (index >= nb_state_) return bdd(m_, walk_sign, walk);
    const int value = state_literals_[static_cast<std::size_t>(index)];
    if (value == 2) break;
    if (value == 1) {
      walk = walk->then_node;
    } else {
      walk_sign *= walk->else_link_type;
      walk = walk->else_node;
    }
  }
  int sign = 1;
  bdd_node* node = m_->Bdd_cube_reduce(f.link_type(), f.node(), state_literals_.data(), sign);
  return bdd(m_, sign, node);
}

// f with every variable that an equation defines replaced by its function
// of the latches and inputs; any other variable stays itself.
bdd compact_reactions::compose(const bdd& f) {
  bdd_node* node = f.node();
  if (node == m_->one_node) return f;
  bdd result;
  const auto found = memo_.find(node);
  if (found != memo_.end()) {
    result = found->second;
  } else {
    const long index = m_->index_of_id[static_cast<std::size_t>(node->var_id)];
    const bdd when_true = compose(bdd(m_, 1, node->then_node));
    const bdd when_false = compose(bdd(m_, node->else_link_type, node->else_node));
    const std::size_t i = static_cast<std::size_t>(index);
    const bdd variable = substituted_[i] != 0 ? substitute_[i] : m_->Bdd_var_by_index(index);
    if (when_true == when_false || m_->Bdd_is_one_tautologic(variable)) {
      result = when_true;
    } else if (m_->Bdd_is_zero_tautologic(variable)) {
      result = when_false;
    } else {
      result = m_->Bdd_ite(variable, when_true, when_false);
    }
    memo_.emplace(node, result);
  }
  return f.link_type() == 1 ? result : m_->Bdd_not(result);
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
  if (!of_state(state, found_)) return false;
  // Each reaction as the sink takes it, with its outputs by column for the order.
  struct handed {
    reaction record;
    std::string columns;
  };
  std::vector<handed> records(found_.size());
  bdd_literal_list emitted;
  for (std::size_t i = 0; i < found_.size(); ++i) {
    compact_reaction& r = found_[i];
    reaction& record = records[i].record;
    record.next.assign(r.next.data(), nb_state_, nb_state_);
    emitted.clear();
    for (std::size_t o = 0; o < output_vars_.size(); ++o) {
      if (r.emitted[o] != 0) emitted.emplace_back(output_vars_[o], 1);
    }
    record.actions = automaton_.actions_of(emitted);
    record.condition = std::move(r.condition);
    record.factors = std::move(r.factors);
    records[i].columns = emitted_columns(*m_, output_columns_, record.actions);
  }
  found_.clear();
  std::sort(records.begin(), records.end(), [](const handed& a, const handed& b) {
    return compact_precedes(a.record.next, a.columns, b.record.next, b.columns);
  });
  for (const handed& h : records) sink.take(h.record);
  return true;
}

bool compact_reactions::from_functions(std::vector<compact_reaction>& out) {
  if (!readable_) return false;
  bool free_latch = false;
  for (int k = 0; k < nb_state_; ++k) free_latch = free_latch || state_literals_[static_cast<std::size_t>(k)] == 2;
  // Under a state that fixes every latch, a function of the latches and
  // inputs is one of the inputs only; otherwise each equation is checked:
  // one that still reads something other than an input has no value
  // everywhere, and the classes tell where.
  const bool check = free_latch || !all_determined_;
  std::fill(substituted_.begin(), substituted_.end(), 0);
  for (std::size_t s = 0; s < order_.size(); ++s) {
    const long defined = defined_[s];
    if (!check && defined < 0) continue;
    const bdd function = under_state(global_[s]);
    if (check && function.node() != m_->one_node) {
      for (const long id : *function.node()->support) {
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

  // What each latch and each output is under the state: a constant value
  // (0, 1, 2) or a function of the inputs.
  struct value_of {
    int constant;  // -1 when the value is the function
    bdd function;
  };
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
  for (const long index : output_vars_) {
    if (index < nb_state_) {
      values.push_back({state_literals_[static_cast<std::size_t>(index)], bdd()});
    } else {
      values.push_back(value_of_variable(index, 0));
    }
  }

  // The distinct functions to split by: f and !f split alike.
  std::vector<bdd_node*> splitters;
  std::map<const bdd_node*, std::size_t> position;
  for (const value_of& v : values) {
    if (v.constant != -1) continue;
    if (position.emplace(v.function.node(), splitters.size()).second) splitters.push_back(v.function.node());
  }
  struct block {
    bdd inputs;
    std::vector<char> bits;  // value of each splitter (node, positive sign), by position
  };
  // Splitters that read no input in common split the input space
  // independently: each group of splitters linked by shared inputs is
  // partitioned alone, over its own inputs, and the blocks of the groups are
  // then crossed. Most of the work is thus done on small functions.
  std::vector<std::size_t> group(splitters.size());
  for (std::size_t i = 0; i < group.size(); ++i) group[i] = i;
  const auto root = [&](std::size_t i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
  };
  std::unordered_map<long, std::size_t> reader_of_input;
  for (std::size_t i = 0; i < splitters.size(); ++i) {
    for (const long id : *splitters[i]->support) {
      const auto [at, fresh] = reader_of_input.emplace(id, i);
      if (!fresh) group[root(i)] = root(at->second);
    }
  }
  std::map<std::size_t, std::vector<bdd_node*>> groups;
  for (std::size_t i = 0; i < splitters.size(); ++i) groups[root(i)].push_back(splitters[i]);

  const auto partition = [&](std::vector<bdd_node*>& members) {
    // Functions of many inputs first: the blocks they make are then cut by
    // the smaller functions, which costs less than the other way round.
    std::stable_sort(members.begin(), members.end(), [](bdd_node* a, bdd_node* b) {
      return a->support->size() > b->support->size();
    });
    // States often give a group the same functions: its partition is kept.
    const kept_partition& kept = partition_of(members);
    std::vector<block> blocks;
    blocks.reserve(kept.blocks.size());
    for (const auto& [inputs, member_bits] : kept.blocks) {
      block b{inputs, std::vector<char>(splitters.size(), 0)};
      for (std::size_t k = 0; k < members.size(); ++k) b.bits[position[members[k]]] = member_bits[k];
      blocks.push_back(std::move(b));
    }
    return blocks;
  };
  std::vector<std::vector<block>> group_blocks;
  for (auto& entry : groups) group_blocks.push_back(partition(entry.second));
  // The smallest partitions first keep the partial crossings small.
  std::stable_sort(group_blocks.begin(), group_blocks.end(),
                   [](const std::vector<block>& a, const std::vector<block>& b) { return a.size() < b.size(); });
  // Each reaction's condition is the product of one block of every group:
  // functions of disjoint inputs, kept as factors. Their product is built
  // only when asked for.
  struct crossing {
    std::vector<bdd> factors;
    std::vector<char> bits;
  };
  std::vector<crossing> blocks{{{}, std::vector<char>(splitters.size(), 0)}};
  for (const std::vector<block>& parts : group_blocks) {
    std::vector<crossing> crossed;
    crossed.reserve(blocks.size() * parts.size());
    for (const crossing& b : blocks) {
      for (const block& part : parts) {
        crossing both{b.factors, b.bits};
        if (!m_->Bdd_is_one_tautologic(part.inputs)) both.factors.push_back(part.inputs);
        for (std::size_t p = 0; p < both.bits.size(); ++p) both.bits[p] |= part.bits[p];
        crossed.push_back(std::move(both));
      }
    }
    blocks.swap(crossed);
  }

  // The splitter position of each value given by a function.
  std::vector<std::size_t> value_position(values.size(), 0);
  for (std::size_t v = 0; v < values.size(); ++v) {
    if (values[v].constant == -1) value_position[v] = position[values[v].function.node()];
  }

  out.reserve(blocks.size());
  for (crossing& b : blocks) {
    compact_reaction r;
    const auto value = [&](std::size_t at) -> int {
      const value_of& v = values[at];
      if (v.constant != -1) return v.constant;
      const char bit = b.bits[value_position[at]];
      return (bit == 1) == (v.function.link_type() == 1) ? 1 : 0;
    };
    for (int k = 0; k < nb_state_; ++k) r.next.push_back(value(static_cast<std::size_t>(k)));
    for (std::size_t o = 0; o < output_vars_.size(); ++o) {
      r.emitted.push_back(value(static_cast<std::size_t>(nb_state_) + o) == 1 ? 1 : 0);
    }
    if (b.factors.size() == 1) {
      r.condition = b.factors.front();
    } else if (b.factors.empty()) {
      r.condition = m_->Bdd_one();
    } else {
      if (conditions_) {
        r.condition = m_->Bdd_one();
        for (const bdd& g : b.factors) r.condition = m_->Bdd_and(r.condition, g);
      }
      r.factors = std::move(b.factors);
    }
    out.push_back(std::move(r));
  }
  return true;
}

const compact_reactions::kept_partition& compact_reactions::partition_of(const std::vector<bdd_node*>& members) {
  const auto found = partitions_.find(members);
  if (found != partitions_.end()) return found->second;
  if (kept_blocks_ > (std::size_t{1} << 18)) {
    partitions_.clear();
    kept_blocks_ = 0;
  }
  // Every block is cut by each function in turn.
  kept_partition kept;
  kept.blocks.emplace_back(m_->Bdd_one(), std::vector<char>(members.size(), 0));
  std::vector<std::pair<bdd, std::vector<char>>> next_blocks;
  for (std::size_t k = 0; k < members.size(); ++k) {
    const bdd g(m_, 1, members[k]);
    kept.members.push_back(g);
    next_blocks.clear();
    for (auto& [inputs, bits] : kept.blocks) {
      const bdd inside = m_->Bdd_and(inputs, g);
      if (m_->Bdd_is_zero_tautologic(inside)) {
        next_blocks.emplace_back(std::move(inputs), std::move(bits));
      } else if (inside == inputs) {
        bits[k] = 1;
        next_blocks.emplace_back(std::move(inputs), std::move(bits));
      } else {
        std::vector<char> outside_bits = bits;
        bits[k] = 1;
        next_blocks.emplace_back(inside, std::move(bits));
        next_blocks.emplace_back(m_->Bdd_and(inputs, m_->Bdd_not(g)), std::move(outside_bits));
      }
    }
    kept.blocks.swap(next_blocks);
    // The blocks cut are dead: a group of many functions leaves millions of
    // nodes behind.
    next_blocks.clear();
    m_->Bdd_safe_point();
  }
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
  for (const auto& key : found_order) out.push_back({key.first, key.second, merged[key], {}});
  return true;
}
