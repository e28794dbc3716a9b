// Breadth-first exploration of the reachable states of an automaton.
#include "vorlisk.h"

#include "FSM.h"
#include "b_automaton.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

int item_where(std::list<bdd>& list, const bdd& value) {
  int position = 1;
  for (const bdd& element : list) {
    if (element == value) return position;
    ++position;
  }
  return 0;
}

namespace {

// Indexes, ascending, of the variables named like one of `outputs`.
std::vector<long> output_indexes(bddpp_manager* manager, const std::list<std::string>& outputs) {
  const std::unordered_set<std::string> names(outputs.begin(), outputs.end());
  std::vector<long> indexes;
  for (long i = 0; i < manager->nb_vars; ++i) {
    if (names.count(manager->Name_var_by_index(i)) != 0) indexes.push_back(i);
  }
  return indexes;
}

// The product of the output variables at 1 in `values`; FALSE when none is.
bdd emitted_outputs(bddpp_manager* manager, const int* values, const std::vector<long>& indexes) {
  bdd actions = manager->Bdd_one();
  for (const long i : indexes) {
    if (values[i] == 1) actions = manager->Bdd_and(actions, manager->Bdd_var_by_index(i));
  }
  if (manager->Bdd_is_one_tautologic(actions)) return manager->Bdd_zero();
  return actions;
}

}  // namespace

bdd internal_b_automaton_filtre_sorties(bddpp_manager* manager, int* values,
                                        std::list<std::string>& outputs) {
  return emitted_outputs(manager, values, output_indexes(manager, outputs));
}

namespace vorlisk {

namespace {

// The explicit states found so far: the list gives each state its number
// (its 1-based position), the index finds a state's number without a scan.
class known_states {
 public:
  // Number of `state`, 0 when it is not known.
  int number_of(const bdd& state) const {
    const auto found = index_.find(state);
    return found == index_.end() ? 0 : found->second;
  }
  // Appends a new state and returns its number.
  int add(const bdd& state) {
    states_.push_back(state);
    const int number = static_cast<int>(states_.size());
    index_.emplace(state, number);
    return number;
  }
  std::size_t size() const { return states_.size(); }
  const std::vector<bdd>& states() const { return states_; }

 private:
  std::vector<bdd> states_;
  std::unordered_map<bdd, int, bdd_hash> index_;
};

// The state in `values`: the cube of the latch values, entries 0 to
// nb_state - 1. Built from the last latch up, so that each conjunction adds
// one node on top; the cube is the one of the whole vector with every
// variable past the latches removed.
bdd state_cube(bddpp_manager* manager, const int* values, int nb_state) {
  bdd cube = manager->Bdd_one();
  for (int k = nb_state - 1; k >= 0; --k) {
    if (values[k] == 1) {
      cube = manager->Bdd_and(manager->Bdd_var_by_index(k), cube);
    } else if (values[k] == 0) {
      cube = manager->Bdd_and(manager->Bdd_not(manager->Bdd_var_by_index(k)), cube);
    }
  }
  return cube;
}

// The literal vector of class ∧ state: the latch values of the state and
// the input values the class fixes, 2 elsewhere. When the class is a product
// of literals the two cubes are read apart, since their conjunction would
// copy the state's literals above every class; otherwise the vector is the
// path that the literal walk of the conjunction takes.
void fill_current(bddpp_manager* manager, const bdd& input_class, const bdd& state,
                  std::vector<int>& current) {
  const std::size_t count = static_cast<std::size_t>(manager->nb_vars);
  if (manager->Bdd_is_cube(input_class) != 0 && !manager->Bdd_is_zero_tautologic(input_class)) {
    std::fill(current.begin(), current.end(), 2);
    std::vector<int> literals(count, 2);
    for (const bdd* cube : {&state, &input_class}) {
      if (manager->Bdd_is_one_tautologic(*cube)) continue;
      manager->Bdd_to_literals(*cube, literals.data());
      for (std::size_t i = 0; i < count; ++i) {
        if (literals[i] != 2) current[i] = literals[i];
      }
    }
    return;
  }
  const bdd context = manager->Bdd_and(input_class, state);
  if (manager->Bdd_is_one_tautologic(context)) {
    std::fill(current.begin(), current.end(), 2);
  } else {
    manager->Bdd_to_literals(context, current.data());
  }
}

void write_progress(std::size_t found, std::size_t remaining) {
  std::cout << "FINDING STATES: " << found << "  REMAIN STATES: " << remaining << "   \r";
  std::cout.flush();
}

}  // namespace

FSM* explore(b_automaton& automaton, const std::string& name, std::vector<bdd>* states) {
  automaton.sort();
  bddpp_manager* manager = automaton.manager_associe();
  const int nb_inputs = automaton.nb_inputs();
  const int nb_outputs = automaton.nb_outputs();
  const int nb_state = automaton.nb_state_vars();
  const int nb_locals = automaton.nb_locals();

  // One entry per variable at least: a name with two roles is one variable.
  const std::size_t vector_size = std::max<std::size_t>(
      static_cast<std::size_t>(nb_inputs + nb_outputs + 2 * nb_state + nb_locals),
      static_cast<std::size_t>(manager->nb_vars));
  std::vector<int> current(vector_size, 2);
  std::vector<int> next(vector_size, 2);

  std::list<FSM_input> inputs;
  for (int j = 0; j < nb_inputs; ++j) inputs.emplace_back(pure_input, automaton.nom_input(j));
  std::list<std::string> outputs;
  for (int i = 0; i < nb_outputs; ++i) outputs.push_back(automaton.nom_output(i));

  // An output that is also a latch output shows the latch's value in the
  // state the transition leaves, so it is read from the current vector.
  const std::vector<long> output_vars = output_indexes(manager, outputs);
  std::vector<long> outputs_holding_state;
  for (const long index : output_vars) {
    if (index < nb_state) outputs_holding_state.push_back(index);
  }

  automaton.etat_init(current.data());
  known_states known;
  std::deque<bdd> queue;
  const bdd initial = manager->Literals_to_bdd(current.data());
  known.add(initial);
  queue.push_back(initial);

  std::list<FSM_transition> transitions;
  std::vector<int> emitted(vector_size, 2);
  while (!queue.empty()) {
    write_progress(known.size(), queue.size());
    const bdd state = queue.front();
    queue.pop_front();
    const int source = known.number_of(state);

    const std::list<bdd> classes = automaton.old_sensibilite_entrees(state);
    for (const bdd& input_class : classes) {
      fill_current(manager, input_class, state, current);
      if (automaton.evaluation_etat_suivant(current.data(), 1, next.data()) == 0) std::exit(1);

      const bdd target_state = state_cube(manager, next.data(), nb_state);
      int target = known.number_of(target_state);
      if (target == 0) {
        target = known.add(target_state);
        queue.push_back(target_state);
      }

      emitted = next;
      for (const long index : outputs_holding_state) emitted[index] = current[index];
      const bdd actions = emitted_outputs(manager, emitted.data(), output_vars);
      transitions.emplace_back(manager, source, target, input_class, actions);
    }
  }
  std::cout << "EXPLORATION TERMINATED ...                 " << '\n';
  std::cout.flush();
  if (states != nullptr) *states = known.states();
  return new FSM(manager, name, 1, 0, inputs, outputs, transitions);
}

}  // namespace vorlisk
