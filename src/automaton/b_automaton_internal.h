// Helpers shared by the sources of the automaton; nothing outside
// src/automaton includes this header.
#ifndef VORLISK_B_AUTOMATON_INTERNAL_H
#define VORLISK_B_AUTOMATON_INTERNAL_H

#include "Bddexpression.h"
#include "b_automaton.h"

#include <array>
#include <string>
#include <vector>

// Equation held in `slot` of `wood`; null for an empty or out-of-range slot.
inline Bddexpression* automaton_equation_at(const Bddexpressionwood& wood, int slot) {
  if (slot < 0 || slot >= static_cast<int>(wood.exp_table.size()) || slot >= static_cast<int>(wood.late_dates.size())) {
    return nullptr;
  }
  return wood.exp_table[slot].get();
}

// Index of the variable `e` defines, or -1 when its left member is not a
// variable of `manager`.
inline long automaton_left_index(bddpp_manager* manager, const Bddexpression& e) {
  const bdd& left = e.left_member;
  if (left.manager_ref() != manager || left.node() == nullptr) return -1;
  const long index = manager->Bdd_if_index(left);
  return index >= 0 && index < manager->nb_vars ? index : -1;
}

// Index of the variable whose value latch k takes: the variable its
// next-state name designates (with pairwise distinct names the variable at
// nb_state + k; for a latch whose input is another latch's output, that
// latch's state variable), else nb_state + k when it exists, else -1.
inline long automaton_next_source(bddpp_manager* manager, const std::vector<std::string>& next_names, int nb_state,
                                  int k) {
  long source = -1;
  if (k < static_cast<int>(next_names.size())) {
    source = manager->Index_var_by_name(next_names[static_cast<std::size_t>(k)]);
  }
  if (source < 0 || source >= manager->nb_vars) source = nb_state + k < manager->nb_vars ? nb_state + k : -1;
  return source;
}

// What the orders of the automaton are computed from: the wood's number of
// dates, slots, variables and equations.
inline std::array<int, 4> automaton_orders_key(const Bddexpressionwood& wood) {
  return {wood.nb_level, wood.nb_bdd_vars, static_cast<int>(wood.manager->nb_vars),
          static_cast<int>(wood.exp_indices.size())};
}

// Inline: every reaction from an analysed state asks it.
inline bool b_automaton::orders_match_wood() const {
  return orders_.built && orders_.key == automaton_orders_key(*wood);
}

#endif
