// The compact machine: one transition per (source state, successor state,
// emitted outputs). Either explored directly, state by state, from the
// reactions of each state, or obtained by merging the transitions of the
// class-by-class machine. Both number the states the same way: breadth first
// from the start state, the successors of a state visited in ascending order
// of their names, so that the KISS2 and digraph files do not depend on which
// way the machine was found.
#include "vorlisk.h"

#include "FSM.h"
#include "FSM_compact.h"
#include "b_automaton.h"
#include "b_automaton_compact.h"
#include "diagnostics.h"
#include "parse_blif.h"

#include <algorithm>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <tuple>
#include <unordered_map>

namespace vorlisk {

namespace {

// State numbers by name, given in discovery order from 1, and the queue of
// the states still to expand.
class compact_numbering {
 public:
  // Number of the state `name`, which is new when it was not known; a new
  // state is queued with its latch values.
  int number_of(const std::string& name, const std::string& values) {
    const auto found = numbers_.find(name);
    if (found != numbers_.end()) return found->second;
    const int number = static_cast<int>(numbers_.size()) + 1;
    numbers_.emplace(name, number);
    queue_.push_back(values);
    return number;
  }
  std::size_t size() const { return numbers_.size(); }
  std::deque<std::string>& queue() { return queue_; }

 private:
  std::unordered_map<std::string, int> numbers_;
  std::deque<std::string> queue_;  // latch values of the states to expand
};

// Orders the transitions of one state by successor name, then outputs, and
// numbers the successors in that order.
void number_edges(std::vector<compact_edge>& edges, std::vector<std::string>& target_values,
                  compact_numbering& numbering) {
  std::vector<std::size_t> order(edges.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return std::tie(edges[a].target_name, edges[a].outputs) <
           std::tie(edges[b].target_name, edges[b].outputs);
  });
  std::vector<compact_edge> sorted;
  sorted.reserve(edges.size());
  for (const std::size_t i : order) {
    sorted.push_back(std::move(edges[i]));
    sorted.back().target = numbering.number_of(sorted.back().target_name, target_values[i]);
  }
  edges.swap(sorted);
}

// The names of the circuit's outputs in `.outputs` order, and the variable
// of each.
struct output_columns {
  std::vector<std::string> names;
  std::vector<long> indexes;
};

output_columns outputs_of(const class_blif_parser& parser) {
  output_columns columns;
  const b_automaton& automaton = *parser.automaton;
  columns.names = parser.output_order;
  if (columns.names.empty()) {
    for (int i = 0; i < automaton.nb_outputs(); ++i) columns.names.push_back(automaton.nom_output(i));
  }
  for (const std::string& name : columns.names) {
    columns.indexes.push_back(automaton.manager_associe()->Index_var_by_name(name));
  }
  return columns;
}

}  // namespace

std::unique_ptr<compact_machine_writer> make_compact_writer(const class_blif_parser& parser,
                                                            bool kiss, bool dot) {
  const b_automaton& automaton = *parser.automaton;
  std::vector<std::string> inputs = parser.input_order;
  if (inputs.empty()) {
    for (int j = 0; j < automaton.nb_inputs(); ++j) inputs.push_back(automaton.nom_input(j));
  }
  return std::make_unique<compact_machine_writer>(automaton.manager_associe(), std::move(inputs),
                                                  outputs_of(parser).names, kiss, dot);
}

namespace {

// Nodes of the store above which the partitions and covers kept from state
// to state are dropped (a node and its share of the tables take about a
// hundred bytes).
constexpr std::size_t kept_nodes_bound = std::size_t{1} << 22;

// Whether the first variables of the manager are the latch outputs, one per
// latch and in latch order, as the compact reactions read them. A circuit
// that names one latch output on two `.latch` lines has more latches than
// latch variables, and the variables after the first latch ones are others.
bool latches_are_first_variables(b_automaton& automaton) {
  bddpp_manager* manager = automaton.manager_associe();
  const int nb_state = automaton.nb_state_vars();
  if (nb_state > manager->nb_vars || nb_state > static_cast<int>(automaton.state_var_names.size())) return false;
  for (int k = 0; k < nb_state; ++k) {
    if (manager->Name_var_by_index(k) != automaton.state_var_names[static_cast<std::size_t>(k)]) return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<FSM> explore_compact(const class_blif_parser& parser, const std::string& name,
                     compact_machine_writer* writer, bool keep_machine) {
  b_automaton& automaton = *parser.automaton;
  // Otherwise the compact machine is merged from the class-by-class one,
  // which reads the latches as the exploration does.
  if (!latches_are_first_variables(automaton)) {
    std::vector<bdd> states;
    std::unique_ptr<FSM> machine = explore(automaton, name, &states);
    if (!machine) stop_run(1);
    if (writer != nullptr) write_merged(parser, *machine, states, *writer);
    if (!keep_machine) return nullptr;
    return machine;
  }
  automaton.sort();
  bddpp_manager* manager = automaton.manager_associe();
  const int nb_state = automaton.nb_state_vars();
  compact_reactions reactions(automaton);
  // The writer reads a condition from its factors; the machine kept in
  // memory needs the conditions themselves.
  reactions.build_conditions(keep_machine);
  const output_columns columns = outputs_of(parser);
  // Column of each output variable of the reactions in the `.outputs` order.
  const std::vector<long>& output_vars = reactions.output_variables();
  std::vector<std::vector<std::size_t>> columns_of_output(output_vars.size());
  for (std::size_t c = 0; c < columns.indexes.size(); ++c) {
    const auto at = std::find(output_vars.begin(), output_vars.end(), columns.indexes[c]);
    if (at != output_vars.end()) columns_of_output[static_cast<std::size_t>(at - output_vars.begin())].push_back(c);
  }

  const std::list<FSM_input> inputs = machine_inputs(automaton);
  const std::list<std::string> outputs = machine_outputs(automaton);

  std::vector<int> initial(static_cast<std::size_t>(std::max<long>(manager->nb_vars, nb_state)), 2);
  automaton.etat_init(initial.data());
  const std::string initial_values = latch_values(initial.data(), nb_state);

  compact_numbering numbering;
  numbering.number_of(compact_state_name(initial_values), initial_values);
  std::list<FSM_transition> transitions;
  std::vector<compact_reaction> found;
  std::vector<compact_edge> edges;
  std::vector<std::string> target_values;
  int source = 0;
  while (!numbering.queue().empty()) {
    // What is kept for later states holds diagrams: past a few million
    // nodes it goes, so that memory follows the state at hand.
    if (manager->unique_table.size() > kept_nodes_bound) {
      reactions.forget_partitions();
      if (writer != nullptr) writer->forget_covers();
    }
    manager->Bdd_safe_point();
    write_progress(numbering.size(), numbering.queue().size());
    const std::string state = numbering.queue().front();
    numbering.queue().pop_front();
    ++source;  // states leave the queue in the order of their numbers
    if (!reactions.of_state(state, found)) stop_run(1);
    flush_if_due();

    edges.clear();
    target_values.clear();
    for (compact_reaction& r : found) {
      compact_edge edge;
      edge.target = 0;
      edge.target_name = compact_state_name(r.next);
      edge.outputs.assign(columns.names.size(), '0');
      bdd actions = manager->Bdd_one();
      for (std::size_t o = 0; o < output_vars.size(); ++o) {
        if (r.emitted[o] == 0) continue;
        actions = manager->Bdd_and(actions, manager->Bdd_var_by_index(output_vars[o]));
        for (const std::size_t c : columns_of_output[o]) edge.outputs[c] = '1';
      }
      edge.actions = manager->Bdd_is_one_tautologic(actions) ? manager->Bdd_zero() : actions;
      edge.condition = std::move(r.condition);
      edge.factors = std::move(r.factors);
      edges.push_back(std::move(edge));
      target_values.push_back(std::move(r.next));
    }
    number_edges(edges, target_values, numbering);
    if (writer != nullptr) writer->add_state(source, compact_state_name(state), edges);
    if (keep_machine) {
      for (const compact_edge& edge : edges) {
        transitions.emplace_back(manager, source, edge.target, edge.condition, edge.actions);
      }
    }
    // Their diagrams may go at the next safe point.
    found.clear();
    edges.clear();
  }
  write_exploration_end();
  if (!keep_machine) return nullptr;
  return std::make_unique<FSM>(manager, name, 1, 0, inputs, outputs, transitions);
}

void write_merged(const class_blif_parser& parser, const FSM& machine,
                  const std::vector<bdd>& states, compact_machine_writer& writer) {
  b_automaton& automaton = *parser.automaton;
  bddpp_manager* manager = automaton.manager_associe();
  const int nb_state = automaton.nb_state_vars();
  const output_columns columns = outputs_of(parser);

  // Latch values of every state of the machine, by its number - 1.
  std::vector<std::string> values(states.size());
  std::vector<int> literals(static_cast<std::size_t>(manager->nb_vars), 2);
  for (std::size_t s = 0; s < states.size(); ++s) {
    std::fill(literals.begin(), literals.end(), 2);
    if (!manager->Bdd_is_tautology(states[s])) manager->Bdd_to_literals(states[s], literals.data());
    values[s] = latch_values(literals.data(), nb_state);
  }

  // The transitions of each state merged by (successor, outputs).
  struct merged_edge {
    int target;
    bdd actions;
    bdd condition;
  };
  std::vector<std::vector<merged_edge>> merged(states.size());
  for (const FSM_transition& t : machine.transitions) {
    std::vector<merged_edge>& out = merged[static_cast<std::size_t>(t.pre_state - 1)];
    const auto same = std::find_if(out.begin(), out.end(), [&](const merged_edge& e) {
      return e.target == t.post_state && e.actions == t.actions;
    });
    if (same == out.end()) {
      out.push_back({t.post_state, t.actions, t.expression_trans});
    } else {
      same->condition = manager->Bdd_or(same->condition, t.expression_trans);
    }
  }

  // Number of each state of the machine by name, to follow the edges.
  std::unordered_map<std::string, int> machine_number;
  for (std::size_t s = 0; s < values.size(); ++s) {
    machine_number.emplace(compact_state_name(values[s]), static_cast<int>(s) + 1);
  }

  compact_numbering numbering;
  if (states.empty()) return;
  numbering.number_of(compact_state_name(values[0]), values[0]);
  std::vector<compact_edge> edges;
  std::vector<std::string> target_values;
  int source = 0;
  while (!numbering.queue().empty()) {
    const std::string state = numbering.queue().front();
    numbering.queue().pop_front();
    ++source;
    const std::string name = compact_state_name(state);
    const int from = machine_number[name];
    edges.clear();
    target_values.clear();
    for (const merged_edge& e : merged[static_cast<std::size_t>(from - 1)]) {
      compact_edge edge;
      edge.target = 0;
      edge.target_name = compact_state_name(values[static_cast<std::size_t>(e.target - 1)]);
      edge.outputs.assign(columns.names.size(), '0');
      for (std::size_t c = 0; c < columns.indexes.size(); ++c) {
        if (columns.indexes[c] >= 0 && manager->Variable_awaited(e.actions, columns.indexes[c]) != 0) {
          edge.outputs[c] = '1';
        }
      }
      edge.actions = e.actions;
      edge.condition = e.condition;
      edges.push_back(std::move(edge));
      target_values.push_back(values[static_cast<std::size_t>(e.target - 1)]);
    }
    number_edges(edges, target_values, numbering);
    writer.add_state(source, name, edges);
  }
}

}  // namespace vorlisk
