// The next-state and output functions composed over the latches and inputs,
// and the latches each reads.
#include "latch_functions.h"

#include "b_automaton.h"
#include "b_automaton_internal.h"
#include "bddpp_compose.h"

#include <algorithm>
#include <set>

latch_functions::latch_functions(b_automaton& automaton, std::size_t max_nodes)
    : automaton_(automaton), nb_state_(automaton.nb_state_vars()) {
  bddpp_manager* m = automaton.manager_associe();
  const Bddexpressionwood& wood = *automaton.wood;
  const std::size_t count = static_cast<std::size_t>(m->nb_vars);

  // What each variable's equation reads, and its function once composed.
  std::vector<std::vector<long>> reads(count);
  std::vector<char> has_equation(count, 0);
  std::vector<bdd> composed(count);
  bdd_composer composer(*m);
  composer.stop_above(m->unique_table.size() + max_nodes);
  for (const int slot : wood.earliest_sort()) {
    const Bddexpression* e = automaton_equation_at(wood, slot);
    if (e == nullptr) continue;
    const long defined = automaton_left_index(m, *e);
    if (defined < nb_state_ || e->right_member.manager_ref() != m || e->right_member.node() == nullptr) continue;
    const std::size_t at = static_cast<std::size_t>(defined);
    has_equation[at] = 1;
    for (const long id : bdd_support_ids(e->right_member))
      reads[at].push_back(m->index_of_id[static_cast<std::size_t>(id)]);
    if (composer.stopped()) continue;
    const bdd f = composer.compose(e->right_member);
    if (composer.stopped()) continue;
    composed[at] = f;
    composer.substitute(defined, f);
  }
  exact_ = !composer.stopped();

  // The function of a variable: its composition, or the variable itself when
  // no equation defines it (a latch, an input, a free signal); null when its
  // equation was not composed.
  const auto function_of = [&](long index) -> bdd {
    if (index < 0 || index >= m->nb_vars) return bdd();
    const std::size_t at = static_cast<std::size_t>(index);
    if (index < nb_state_ || has_equation[at] == 0) return m->Bdd_var_by_index(index);
    return composed[at];
  };
  // The latches an uncomposed variable reaches through the equations.
  const auto structural_latches = [&](long index) {
    std::set<int> found;
    std::vector<char> seen(count, 0);
    std::vector<long> pending{index};
    while (!pending.empty()) {
      const long v = pending.back();
      pending.pop_back();
      if (v < 0 || v >= m->nb_vars || seen[static_cast<std::size_t>(v)] != 0) continue;
      seen[static_cast<std::size_t>(v)] = 1;
      if (v < nb_state_) {
        found.insert(static_cast<int>(v));
        continue;
      }
      for (const long r : reads[static_cast<std::size_t>(v)]) pending.push_back(r);
    }
    return std::vector<int>(found.begin(), found.end());
  };

  for (int k = 0; k < nb_state_; ++k) {
    const long source = automaton_next_source(m, automaton.next_state_var_names, nb_state_, k);
    next_.push_back(function_of(source));
    next_reads_.push_back(next_.back().node() != nullptr ? latches_of(next_.back()) : structural_latches(source));
  }
  std::vector<char> is_input(count, 0);
  for (int j = 0; j < automaton.nb_inputs(); ++j) {
    const long index = m->Index_var_by_name(automaton.nom_input(j));
    if (index >= 0) is_input[static_cast<std::size_t>(index)] = 1;
  }
  for (const long index : automaton.output_columns()) {
    // An output that nothing defines is never emitted.
    const bool undefined = index >= nb_state_ && index < m->nb_vars &&
                           has_equation[static_cast<std::size_t>(index)] == 0 &&
                           is_input[static_cast<std::size_t>(index)] == 0;
    output_.push_back(undefined ? m->Bdd_zero() : function_of(index));
    output_reads_.push_back(output_.back().node() != nullptr ? latches_of(output_.back()) : structural_latches(index));
  }
}

std::vector<int> latch_functions::latches_of(const bdd& f) const {
  bddpp_manager* m = automaton_.manager_associe();
  std::vector<int> found;
  if (f.node() == m->one_node) return found;
  for (const long id : bdd_support_ids(f)) {
    const long index = m->index_of_id[static_cast<std::size_t>(id)];
    if (index < nb_state_) found.push_back(static_cast<int>(index));
  }
  std::sort(found.begin(), found.end());
  return found;
}
