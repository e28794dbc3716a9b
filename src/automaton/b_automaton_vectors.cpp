// Value vectors and state cubes: the conversions between the explicit states
// and classes of the exploration and the vectors the reaction works on. The
// automaton owns the variable layout, so it owns these conversions.
#include "b_automaton.h"

#include "b_automaton_internal.h"
#include "bddpp_compose.h"

#include <algorithm>
#include <unordered_set>

std::vector<long> b_automaton::find_output_vars() const {
  bddpp_manager* manager = wood->manager;
  const std::unordered_set<std::string> names(output_names.begin(), output_names.end());
  std::vector<long> indexes;
  for (long i = 0; i < manager->nb_vars; ++i) {
    if (names.count(manager->Name_var_by_index(i)) != 0) indexes.push_back(i);
  }
  return indexes;
}

namespace {

// By variable: 1 when it lies on a cycle of the equations (its equation
// reads, through the equations, the variable itself), so that no order of
// the equations gives it a value before it is read. Iterative, so that a
// long chain of equations needs no deep stack.
std::vector<char> on_a_cycle(const std::vector<std::vector<long>>& reads, const std::vector<char>& defined) {
  const std::size_t count = reads.size();
  constexpr long unvisited = -1;
  std::vector<long> order(count, unvisited);  // visiting order
  std::vector<long> low(count, 0);
  std::vector<char> on_stack(count, 0);
  std::vector<char> cyclic(count, 0);
  std::vector<long> stack;
  std::vector<std::pair<long, std::size_t>> path;  // variable, next read to follow
  long visited = 0;
  for (std::size_t root = 0; root < count; ++root) {
    if (defined[root] == 0 || order[root] != unvisited) continue;
    path.emplace_back(static_cast<long>(root), 0);
    order[root] = low[root] = visited++;
    stack.push_back(static_cast<long>(root));
    on_stack[root] = 1;
    while (!path.empty()) {
      const std::size_t v = static_cast<std::size_t>(path.back().first);
      std::size_t& next = path.back().second;
      if (next < reads[v].size()) {
        const std::size_t u = static_cast<std::size_t>(reads[v][next++]);
        if (u == v) cyclic[v] = 1;
        if (defined[u] == 0) continue;
        if (order[u] == unvisited) {
          order[u] = low[u] = visited++;
          stack.push_back(static_cast<long>(u));
          on_stack[u] = 1;
          path.emplace_back(static_cast<long>(u), 0);
        } else if (on_stack[u] != 0) {
          low[v] = std::min(low[v], order[u]);
        }
        continue;
      }
      path.pop_back();
      if (!path.empty()) {
        const std::size_t parent = static_cast<std::size_t>(path.back().first);
        low[parent] = std::min(low[parent], low[v]);
      }
      if (low[v] != order[v]) continue;
      // v roots a strongly connected group: on a cycle when it has two members.
      const std::size_t first = stack.size();
      std::size_t at = first;
      do {
        --at;
      } while (static_cast<std::size_t>(stack[at]) != v);
      const bool group = first - at > 1;
      for (std::size_t k = at; k < first; ++k) {
        const std::size_t w = static_cast<std::size_t>(stack[k]);
        on_stack[w] = 0;
        if (group) cyclic[w] = 1;
      }
      stack.resize(at);
    }
  }
  return cyclic;
}

}  // namespace

std::vector<long> b_automaton::free_variables() const {
  bddpp_manager* manager = wood->manager;
  const std::size_t count = static_cast<std::size_t>(std::max<long>(manager->nb_vars, 0));
  std::vector<char> input(count, 0);
  std::vector<char> defined(count, 0);
  std::vector<char> read(count, 0);
  for (const std::string& name : input_names) {
    const long index = manager->Index_var_by_name(name);
    if (index >= 0 && static_cast<std::size_t>(index) < count) input[static_cast<std::size_t>(index)] = 1;
  }
  // By defined variable: the variables its equation reads.
  std::vector<std::vector<long>> reads(count);
  for (const int slot : wood->exp_indices) {
    const Bddexpression* e = automaton_equation_at(*wood, slot);
    if (e == nullptr || e->abstraction != 0) continue;
    const long left = automaton_left_index(manager, *e);
    if (left >= 0) defined[static_cast<std::size_t>(left)] = 1;
    if (e->right_member.manager_ref() != manager) continue;
    for (const long id : bdd_support_ids(e->right_member)) {
      const long index = manager->index_of_id[static_cast<std::size_t>(id)];
      if (index < 0 || static_cast<std::size_t>(index) >= count) continue;
      read[static_cast<std::size_t>(index)] = 1;
      if (left >= 0) reads[static_cast<std::size_t>(left)].push_back(index);
    }
  }
  const std::vector<char> cyclic = on_a_cycle(reads, defined);
  // The variable of each latch output, and whether the latch may take a
  // value that nothing determines: its source is neither an input nor
  // defined, and is no latch output or that of such a latch.
  std::vector<long> latch_var(static_cast<std::size_t>(std::max(nb_state, 0)), -1);
  std::vector<char> is_latch(count, 0);
  for (int k = 0; k < nb_state; ++k) {
    const long index = k < static_cast<int>(state_var_names.size())
                           ? manager->Index_var_by_name(state_var_names[static_cast<std::size_t>(k)])
                           : -1;
    if (index < 0 || static_cast<std::size_t>(index) >= count) continue;
    latch_var[static_cast<std::size_t>(k)] = index;
    is_latch[static_cast<std::size_t>(index)] = 1;
  }
  std::vector<char> undetermined(count, 0);
  for (bool grew = true; grew;) {
    grew = false;
    for (int k = 0; k < nb_state; ++k) {
      const long var = latch_var[static_cast<std::size_t>(k)];
      if (var < 0 || undetermined[static_cast<std::size_t>(var)] != 0) continue;
      const long source = automaton_next_source(manager, next_state_var_names, nb_state, k);
      const bool free_source =
          source < 0 ||
          (input[static_cast<std::size_t>(source)] == 0 && defined[static_cast<std::size_t>(source)] == 0 &&
           (is_latch[static_cast<std::size_t>(source)] == 0 || undetermined[static_cast<std::size_t>(source)] != 0));
      if (free_source) {
        undetermined[static_cast<std::size_t>(var)] = 1;
        grew = true;
      }
    }
  }
  std::vector<long> free;
  for (std::size_t v = 0; v < count; ++v) {
    if (read[v] == 0 || input[v] != 0 || (defined[v] != 0 && cyclic[v] == 0)) continue;
    if (is_latch[v] != 0 && undetermined[v] == 0) continue;
    free.push_back(static_cast<long>(v));
  }
  return free;
}

std::vector<long> b_automaton::output_columns() const {
  const std::vector<std::string>& names = output_order.empty() ? output_names : output_order;
  std::vector<long> columns;
  for (const std::string& name : names) columns.push_back(wood->manager->Index_var_by_name(name));
  return columns;
}

int b_automaton::known_latches() const { return std::min<int>(nb_state, static_cast<int>(wood->manager->nb_vars)); }

state_value b_automaton::initial_state() {
  std::vector<int> values(
      std::max<std::size_t>(value_vector_size(), static_cast<std::size_t>(std::max(wood->Nb_bdd_vars(), 0))), 2);
  etat_init(values.data());
  return state_value(values.data(), nb_state, known_latches());
}

std::size_t b_automaton::value_vector_size() const {
  return std::max<std::size_t>(static_cast<std::size_t>(nb_inputs() + nb_outputs() + 2 * nb_state_vars() + nb_locals()),
                               static_cast<std::size_t>(wood->manager->nb_vars));
}

bdd b_automaton::state_cube(const int* values) const {
  // The cube of the whole vector with every variable past the latches
  // removed. The exploration asks for the cube of a state once per
  // transition into it: cubes are kept by latch values.
  std::string& key = state_key_;
  key.assign(static_cast<std::size_t>(std::max(nb_state, 0)), '2');
  for (int k = 0; k < nb_state; ++k) {
    if (values[k] == 0 || values[k] == 1) key[static_cast<std::size_t>(k)] = static_cast<char>('0' + values[k]);
  }
  const auto known = state_cubes_.find(key);
  if (known != state_cubes_.end()) return known->second;
  std::vector<std::pair<long, int>> literals;
  for (int k = 0; k < nb_state; ++k) literals.emplace_back(k, values[k]);
  bdd cube = wood->manager->Bdd_cube_from_literals(std::move(literals));
  state_cubes_[key] = cube;
  return cube;
}

void b_automaton::fill_reaction_vector(const bdd& input_class, const bdd& state, std::vector<int>& values) const {
  // When the class is a product of literals the two cubes are read apart,
  // since their conjunction would copy the state's literals above every
  // class; otherwise the vector is the path that the literal walk of the
  // conjunction takes.
  bddpp_manager* manager = wood->manager;
  std::fill(values.begin(), values.end(), 2);
  if (manager->Bdd_cube_into_literals(state, values.data()) &&
      manager->Bdd_cube_into_literals(input_class, values.data())) {
    return;
  }
  // A state that is no product is read like the class, by its literal walk.
  const std::size_t count = static_cast<std::size_t>(manager->nb_vars);
  if (manager->Bdd_is_cube(input_class) != 0 && !manager->Bdd_is_zero_tautologic(input_class)) {
    std::fill(values.begin(), values.end(), 2);
    std::vector<int> literals(count, 2);
    for (const bdd* cube : {&state, &input_class}) {
      if (manager->Bdd_is_one_tautologic(*cube)) continue;
      manager->Bdd_to_literals(*cube, literals.data());
      for (std::size_t i = 0; i < count; ++i) {
        if (literals[i] != 2) values[i] = literals[i];
      }
    }
    return;
  }
  const bdd context = manager->Bdd_and(input_class, state);
  if (manager->Bdd_is_one_tautologic(context)) {
    std::fill(values.begin(), values.end(), 2);
  } else {
    manager->Bdd_to_literals(context, values.data());
  }
}

void b_automaton::put_latches(const int* latches, int* values) const {
  for (int k = 0; k < nb_state; ++k) {
    if (latches[k] == 0 || latches[k] == 1) values[k] = latches[k];
  }
}

void b_automaton::fill_reaction_vector(const bdd& input_class, const int* latches, std::vector<int>& values) const {
  // The latch values are those the cube of the state would give; a class
  // that is no product is read with the cube.
  bddpp_manager* manager = wood->manager;
  if (latch_values_suffice()) {
    std::fill(values.begin(), values.end(), 2);
    put_latches(latches, values.data());
    if (manager->Bdd_cube_into_literals(input_class, values.data())) return;
  }
  fill_reaction_vector(input_class, state_cube(latches), values);
}

void b_automaton::fill_reaction_vector(const bdd_literal_list& literals, const int* latches,
                                       std::vector<int>& values) const {
  std::fill(values.begin(), values.end(), 2);
  put_reaction_literals(literals, latches, values.data());
}

void b_automaton::put_reaction_literals(const bdd_literal_list& literals, const int* latches, int* values) const {
  put_latches(latches, values);
  for (const auto& [index, value] : literals) values[static_cast<std::size_t>(index)] = value;
}

void b_automaton::clear_reaction_literals(const bdd_literal_list& literals, int* values) const {
  for (int k = 0; k < nb_state; ++k) values[k] = 2;
  for (const auto& literal : literals) values[static_cast<std::size_t>(literal.first)] = 2;
}

void b_automaton::put_class_literals(const bdd_literal_list& literals, int* values) const {
  for (const auto& [index, value] : literals) values[static_cast<std::size_t>(index)] = value;
}

void b_automaton::clear_class_literals(const bdd_literal_list& literals, int* values) const {
  for (const auto& literal : literals) values[static_cast<std::size_t>(literal.first)] = 2;
}

bdd b_automaton::emitted_outputs(const int* current, const int* next) const {
  bdd actions;
  put_emitted_outputs(current, next, actions);
  return actions;
}

void b_automaton::put_emitted_outputs(const int* current, const int* next, bdd& actions) const {
  // An output that is also a latch output shows the latch's value in the
  // state the transition leaves, so it is read from the current vector.
  // A machine emits few different sets of outputs: their products are kept.
  const bool keyed = output_vars_.size() <= 64;
  std::uint64_t key = 0;
  if (keyed) {
    for (std::size_t k = 0; k < output_vars_.size(); ++k) {
      const long i = output_vars_[k];
      const int value = i < nb_state ? current[i] : next[i];
      if (value == 1) key |= std::uint64_t{1} << k;
    }
    const auto known = actions_by_outputs_.find(key);
    if (known != actions_by_outputs_.end()) {
      actions = known->second;
      return;
    }
  }
  bdd_literal_list emitted;
  for (const long i : output_vars_) {
    const int value = i < nb_state ? current[i] : next[i];
    if (value == 1) emitted.emplace_back(i, 1);
  }
  actions = actions_of(emitted);
  if (keyed && actions_by_outputs_.size() < kept_actions_bound) actions_by_outputs_.emplace(key, actions);
}

bdd b_automaton::actions_of(const bdd_literal_list& emitted) const {
  bddpp_manager* manager = wood->manager;
  if (emitted.empty()) return manager->Bdd_zero();
  return manager->Bdd_cube_from_literals(emitted);
}
