// Value vectors and state cubes: the conversions between the explicit states
// and classes of the exploration and the vectors the reaction works on. The
// automaton owns the variable layout, so it owns these conversions.
#include "b_automaton.h"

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

int b_automaton::known_latches() const {
  return std::min<int>(nb_state, static_cast<int>(wood->manager->nb_vars));
}

state_value b_automaton::initial_state() {
  std::vector<int> values(std::max<std::size_t>(value_vector_size(), static_cast<std::size_t>(std::max(wood->Nb_bdd_vars(), 0))), 2);
  etat_init(values.data());
  return state_value(values.data(), nb_state, known_latches());
}

std::size_t b_automaton::value_vector_size() const {
  return std::max<std::size_t>(
      static_cast<std::size_t>(nb_inputs() + nb_outputs() + 2 * nb_state_vars() + nb_locals()),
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

void b_automaton::fill_reaction_vector(const bdd& input_class, const bdd& state,
                                       std::vector<int>& values) const {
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

void b_automaton::fill_reaction_vector(const bdd& input_class, const int* latches,
                                       std::vector<int>& values) const {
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
    if (known != actions_by_outputs_.end()) return known->second;
  }
  bdd_literal_list emitted;
  for (const long i : output_vars_) {
    const int value = i < nb_state ? current[i] : next[i];
    if (value == 1) emitted.emplace_back(i, 1);
  }
  bdd actions = actions_of(emitted);
  if (keyed && actions_by_outputs_.size() < kept_actions_bound) actions_by_outputs_.emplace(key, actions);
  return actions;
}

bdd b_automaton::actions_of(const bdd_literal_list& emitted) const {
  bddpp_manager* manager = wood->manager;
  if (emitted.empty()) return manager->Bdd_zero();
  return manager->Bdd_cube_from_literals(emitted);
}
