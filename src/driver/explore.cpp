// Breadth-first exploration of the reachable states of an automaton: it
// queues the states, numbers them in discovery order and records one
// transition per input class. The automaton turns states and classes into
// value vectors and back. The transitions either all go into an in-memory
// machine or are handed, state by state, to a streamed one.
#include "vorlisk.h"

#include "FSM.h"
#include "FSM_stream.h"
#include "b_automaton.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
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

bdd internal_b_automaton_filtre_sorties(bddpp_manager* manager, int* values,
                                        std::list<std::string>& outputs) {
  const std::unordered_set<std::string> names(outputs.begin(), outputs.end());
  bdd actions = manager->Bdd_one();
  for (long i = 0; i < manager->nb_vars; ++i) {
    if (values[i] == 1 && names.count(manager->Name_var_by_index(i)) != 0) {
      actions = manager->Bdd_and(actions, manager->Bdd_var_by_index(i));
    }
  }
  if (manager->Bdd_is_one_tautologic(actions)) return manager->Bdd_zero();
  return actions;
}

namespace vorlisk {

namespace {

// The explicit states found so far, numbered in the order they are found
// (from 1), each known by its latch values ('0', '1', '2' for a free latch,
// in latch order) and found again by them without a scan. When latch values
// cannot stand for a state (more latches than variables), states are known
// by their cubes, as the reactions see them.
class known_states {
 public:
  explicit known_states(bool by_values) : by_values_(by_values) {}
  // Number of the state of `values` (its cube `cube` when states are known
  // by cubes), 0 when it is not known.
  int number_of(const std::string& values, const bdd& cube) const {
    if (by_values_) {
      const auto found = by_values_index_.find(values);
      return found == by_values_index_.end() ? 0 : found->second;
    }
    const auto found = by_cube_index_.find(cube);
    return found == by_cube_index_.end() ? 0 : found->second;
  }
  // Appends a new state and returns its number.
  int add(const std::string& values, const bdd& cube) {
    values_.push_back(values);
    const int number = static_cast<int>(values_.size());
    if (by_values_) {
      by_values_index_.emplace(values, number);
    } else {
      cubes_.push_back(cube);
      by_cube_index_.emplace(cube, number);
    }
    return number;
  }
  std::size_t size() const { return values_.size(); }
  bool by_values() const { return by_values_; }
  // Latch values of state `number`.
  const std::string& values(int number) const { return values_[static_cast<std::size_t>(number - 1)]; }
  // Cube of state `number`, when states are known by cubes.
  const bdd& cube(int number) const { return cubes_[static_cast<std::size_t>(number - 1)]; }

 private:
  bool by_values_;
  std::vector<std::string> values_;
  std::unordered_map<std::string, int> by_values_index_;
  std::vector<bdd> cubes_;
  std::unordered_map<bdd, int, bdd_hash> by_cube_index_;
};

// What an exploration hands over, state by state in number order: the
// beginning of a state, each of its transitions in order (with the literals
// of its condition when that is a product, and the condition may then be an
// empty handle), its end.
struct exploration_sink {
  std::function<void(int)> state_begins;
  std::function<void(const FSM_transition&, const bdd_literal_list*)> transition;
  std::function<void()> state_ends;
};

// Explores the sorted automaton breadth first. States are numbered when
// found and taken from a FIFO queue, so they are explored in number order.
// With `by_literals`, the transitions whose conditions are products come
// with their literals, and those the analysis of a state hands over as it
// finds them are recorded at once. False when a reaction cannot be
// evaluated. With `states`, also gives the state cubes, by state number - 1.
bool explore_states(b_automaton& automaton, bool by_literals, std::vector<bdd>* states,
                    const exploration_sink& sink) {
  bddpp_manager* manager = automaton.manager_associe();
  const std::size_t vector_size = automaton.value_vector_size();
  const int nb_state = automaton.nb_state_vars();
  std::vector<int> current(vector_size, 2);
  std::vector<int> next(vector_size, 2);
  // The latch values of state `number`, into `latches`.
  std::vector<int> latches(static_cast<std::size_t>(std::max(nb_state, 0)), 2);
  const auto read_latches = [&](const known_states& known, int number) {
    const std::string& text = known.values(number);
    for (int k = 0; k < nb_state; ++k) latches[static_cast<std::size_t>(k)] = text[static_cast<std::size_t>(k)] - '0';
  };

  automaton.etat_init(current.data());
  known_states known(automaton.latch_values_suffice());
  std::deque<int> queue;
  known.add(latch_values(current.data(), nb_state),
            known.by_values() ? bdd() : manager->Literals_to_bdd(current.data()));
  queue.push_back(1);

  std::vector<std::optional<bdd_literal_list>> products;
  std::string values;  // the latch values of each target, in one buffer
  int source = 0;
  // The transition from `source` that `next` ends the reaction of, from
  // `current`, under `input_class`.
  const auto record = [&](const bdd& input_class, const bdd_literal_list* literals) {
    latch_values(next.data(), nb_state, values);
    const bdd target_state = known.by_values() ? bdd() : automaton.state_cube(next.data());
    int target = known.number_of(values, target_state);
    if (target == 0) {
      target = known.add(values, target_state);
      queue.push_back(target);
    }
    sink.transition(FSM_transition(manager, source, target, input_class,
                                   automaton.emitted_outputs(current.data(), next.data())),
                    literals);
  };
  // The classes handed over while the analysis goes on; their reactions
  // never fail, but a failure would still end the exploration.
  bool failed = false;
  const b_automaton::class_taker take = [&](const bdd& input_class, const bdd_literal_list& literals) {
    if (failed) return;
    automaton.fill_reaction_vector(literals, latches.data(), current);
    if (automaton.evaluation_of_taken_class(current.data(), 1, next.data()) == 0) {
      failed = true;
      return;
    }
    record(input_class, &literals);
  };
  while (!queue.empty()) {
    manager->Bdd_safe_point();
    write_progress(known.size(), queue.size());
    source = queue.front();
    queue.pop_front();
    sink.state_begins(source);

    std::list<bdd> classes;
    bdd state;
    if (known.by_values()) {
      read_latches(known, source);
      classes = by_literals ? automaton.input_classes_of(latches.data(), &products, take)
                            : automaton.input_classes_of(latches.data());
    } else {
      state = known.cube(source);
      classes = automaton.old_sensibilite_entrees(state);  // gives no literals: `products` stays empty
    }
    if (failed) return false;
    const bool with_products = by_literals && products.size() == classes.size();
    flush_if_due();
    std::size_t class_number = 0;
    for (const bdd& input_class : classes) {
      const bdd_literal_list* literals = with_products && products[class_number] ? &*products[class_number] : nullptr;
      if (literals != nullptr) {
        automaton.fill_reaction_vector(*literals, latches.data(), current);
      } else if (known.by_values()) {
        automaton.fill_reaction_vector(input_class, latches.data(), current);
      } else {
        automaton.fill_reaction_vector(input_class, state, current);
      }
      if (automaton.evaluation_of_class(class_number++, current.data(), 1, next.data()) == 0) return false;
      record(input_class, literals);
    }
    sink.state_ends();
  }
  write_exploration_end();
  if (states != nullptr) {
    states->clear();
    for (int number = 1; number <= static_cast<int>(known.size()); ++number) {
      if (!known.by_values()) {
        states->push_back(known.cube(number));
        continue;
      }
      read_latches(known, number);
      states->push_back(automaton.state_cube(latches.data()));
    }
  }
  return true;
}

}  // namespace

std::list<FSM_input> machine_inputs(b_automaton& automaton) {
  std::list<FSM_input> inputs;
  for (int j = 0; j < automaton.nb_inputs(); ++j) {
    inputs.emplace_back(pure_input, automaton.nom_input(j));
  }
  return inputs;
}

std::list<std::string> machine_outputs(b_automaton& automaton) {
  std::list<std::string> outputs;
  for (int i = 0; i < automaton.nb_outputs(); ++i) outputs.push_back(automaton.nom_output(i));
  return outputs;
}

void write_progress(std::size_t found, std::size_t remaining) {
  output_text("FINDING STATES: " + std::to_string(found) + "  REMAIN STATES: " + std::to_string(remaining) +
              "   \r");
  flush_if_due();
}

std::string latch_values(const int* values, int nb_state) {
  std::string text;
  latch_values(values, nb_state, text);
  return text;
}

void latch_values(const int* values, int nb_state, std::string& text) {
  text.resize(static_cast<std::size_t>(std::max(nb_state, 0)));
  for (int k = 0; k < nb_state; ++k) {
    text[static_cast<std::size_t>(k)] = values[k] == 0 ? '0' : values[k] == 1 ? '1' : '2';
  }
}

void write_exploration_end() { output_text("EXPLORATION TERMINATED ...                 \n"); }

std::unique_ptr<FSM> explore(b_automaton& automaton, const std::string& name,
                             std::vector<bdd>* states) {
  automaton.sort();
  const std::list<FSM_input> inputs = machine_inputs(automaton);
  const std::list<std::string> outputs = machine_outputs(automaton);
  std::list<FSM_transition> transitions;
  const exploration_sink sink{
      [](int) {}, [&](const FSM_transition& t, const bdd_literal_list*) { transitions.push_back(t); }, [] {}};
  if (!explore_states(automaton, false, states, sink)) return nullptr;
  return std::make_unique<FSM>(automaton.manager_associe(), name, 1, 0, inputs, outputs,
                               transitions);
}

std::unique_ptr<FSM_stream> explore_streamed(b_automaton& automaton, const std::string& name,
                                             const FSM_stream_files& files) {
  automaton.sort();
  auto machine = std::make_unique<FSM_stream>(automaton.manager_associe(), name, 1, 0,
                                              machine_inputs(automaton),
                                              machine_outputs(automaton), files);
  const exploration_sink sink{
      [&](int source) { machine->begin_state(source); },
      [&](const FSM_transition& t, const bdd_literal_list* literals) { machine->add_transition(t, literals); },
      [&] { machine->end_state(); }};
  if (!explore_states(automaton, true, nullptr, sink)) return nullptr;
  machine->end_exploration();
  return machine;
}

}  // namespace vorlisk
