// Simplification of the equations under a context and propagation of the
// equations that became constant into the equations that read them.
#include "Bddexpression.h"

#include "Bddexpression_internal.h"

#include <algorithm>
#include <iterator>

namespace {

bool valid(const bdd& f) { return f.manager_ref() != nullptr && f.node() != nullptr; }

bool listed(const std::list<int>& types, int type) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

}  // namespace

void Bddexpressionwood::reduce_expressions(bdd c, std::list<int>& kept_types) {
  for (const int x : exp_indices) {
    Bddexpression* e = x < nb_bdd_vars ? exp_table[x].get() : nullptr;
    if (e == nullptr || !valid(e->right_member)) continue;
    const std::set<int> before = e->set_of_index_used_variables();
    e->right_member = manager->Bdd_reduce(e->right_member, c);
    e->build_normal_dependances();
    const std::set<int> after = e->set_of_index_used_variables();
    if (after == before) continue;
    std::vector<int> gained;
    std::vector<int> lost;
    std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(gained));
    std::set_difference(before.begin(), before.end(), after.begin(), after.end(), std::back_inserter(lost));
    for (const int d : gained) {
      if (d >= 0 && d < nb_bdd_vars) reverse_dependances[d].insert(x);
    }
    for (const int d : lost) {
      if (d >= 0 && d < nb_bdd_vars) reverse_dependances[d].erase(x);
    }
  }
  constants_propagation(kept_types);
}

void Bddexpressionwood::reduce_expressions(bdd c) {
  std::list<int> none;
  reduce_expressions(std::move(c), none);
}

// The passes walk the slots in ascending order and act on the constant
// equations that someone reads; a pass goes on while such an equation remains
// after its position, and a new pass starts from the lowest one left. Only
// the candidates are visited, in exactly the order of those passes.
void Bddexpressionwood::constants_propagation(std::list<int>& kept_types) {
  std::set<int> candidates;
  const auto consider = [&](int slot) {
    const Bddexpression* e = exp_table[slot].get();
    if (e != nullptr && e->abstraction == 0 && !reverse_dependances[slot].empty() &&
        manager->Bdd_is_tautology(e->right_member)) {
      candidates.insert(slot);
    }
  };
  for (const int slot : exp_indices) {
    if (slot < nb_bdd_vars) consider(slot);
  }

  std::vector<int> removed;
  int position = -1;  // last slot handled in the current pass
  while (!candidates.empty()) {
    auto next = candidates.upper_bound(position);
    if (next == candidates.end()) next = candidates.begin();  // a new pass
    const int x = *next;
    candidates.erase(next);
    position = x;
    Bddexpression* e = exp_table[x].get();
    if (e == nullptr || reverse_dependances[x].empty()) continue;

    const bdd variable = manager->Bdd_var_by_index(x);
    const bdd literal = manager->Bdd_is_one_tautologic(e->right_member) ? variable : manager->Bdd_not(variable);
    for (const int u : reverse_dependances[x]) {
      if (u < 0 || u >= nb_bdd_vars) continue;
      Bddexpression* reader = exp_table[u].get();
      if (reader == nullptr || reader->abstraction != 0) continue;
      reader->right_member = manager->Bdd_reduce(reader->right_member, literal);
      reader->internal_build_dependances();
      if (u != x) consider(u);
    }
    if (!listed(kept_types, e->user_type)) {
      exp_table[x].reset();  // destroys e
      removed.push_back(x);
    }
    reverse_dependances[x].clear();
  }

  for (const int slot : removed) exp_indices.erase(slot);
  internal_global_build_dependances();
}

void Bddexpressionwood::constants_propagation() {
  std::list<int> none;
  constants_propagation(none);
}

int Bddexpressionwood::global_tautology() {
  constants_propagation();
  int answer = 1;
  for (auto it = exp_indices.begin(); it != exp_indices.end() && answer == 1; ++it) {
    const Bddexpression* e = *it < nb_bdd_vars ? exp_table[*it].get() : nullptr;
    if (e != nullptr) answer = manager->Bdd_is_tautology(e->right_member) ? 1 : 0;
  }
  return answer;
}
