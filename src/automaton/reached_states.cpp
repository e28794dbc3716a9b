// Projections of the reachable set, counted and carried into another manager.
#include "reached_states.h"

#include "b_automaton.h"
#include "bddpp_care.h"
#include "bddpp_flat.h"

namespace {

std::vector<reached_projection> project(bdd_flat_manager& m, const bdd_flat& reached,
                                        const std::vector<std::uint32_t>& vars,
                                        const std::vector<std::vector<int>>& sets, bddpp_manager* target,
                                        const std::vector<long>& target_index) {
  std::vector<reached_projection> out(sets.size());
  std::vector<long> index_in_target(m.var_count(), -1);
  for (std::size_t k = 0; k < vars.size() && k < target_index.size(); ++k) index_in_target[vars[k]] = target_index[k];
  for (std::size_t s = 0; s < sets.size(); ++s) {
    std::vector<char> in_set(vars.size(), 0);
    std::vector<std::uint32_t> kept;
    for (const int k : sets[s]) {
      if (k < 0 || static_cast<std::size_t>(k) >= vars.size() || in_set[static_cast<std::size_t>(k)] != 0) continue;
      in_set[static_cast<std::size_t>(k)] = 1;
      kept.push_back(vars[static_cast<std::size_t>(k)]);
    }
    std::vector<std::uint32_t> others;
    for (std::size_t k = 0; k < vars.size(); ++k) {
      if (in_set[k] == 0) others.push_back(vars[k]);
    }
    const bdd_flat projected = m.exists(reached, m.cube(others));
    reached_projection& p = out[s];
    p.known = true;
    p.count = m.count_minterms(projected, kept);
    if (target != nullptr) p.states = Bdd_from_flat(*target, m, projected, index_in_target);
  }
  return out;
}

}  // namespace

bool with_reached_projections(b_automaton& automaton, const reach_bounds& bounds, bddpp_manager* target,
                              const std::vector<long>& target_index,
                              const std::function<void(const reached_projector&)>& work) {
  if (automaton.nb_state_vars() == 0 || !reach_applies(automaton)) return false;
  return with_reachable_set(automaton, bounds,
                            [&](bdd_flat_manager& m, const bdd_flat& reached, const std::vector<std::uint32_t>& vars) {
                              work([&](const std::vector<std::vector<int>>& sets) {
                                return project(m, reached, vars, sets, target, target_index);
                              });
                            });
}

std::vector<reached_projection> reached_projections(b_automaton& automaton, const std::vector<std::vector<int>>& sets,
                                                    const reach_bounds& bounds, bddpp_manager* target,
                                                    const std::vector<long>& target_index) {
  std::vector<reached_projection> out(sets.size());
  with_reached_projections(automaton, bounds, target, target_index,
                           [&](const reached_projector& projector) { out = projector(sets); });
  return out;
}
