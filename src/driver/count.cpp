// The run of `-count`: the number of reachable states and of image steps,
// without writing a machine.
//
// A well-formed circuit is counted on diagrams (b_automaton_reach.h). Any
// other one (a combinational cycle, a signal read but never defined, a latch
// without initial value, a latch output named on two `.latch` lines) is
// explored state by state, as the compact machine is, so that a reaction
// without value ends the run with the exploration's own message, exactly
// where the exploration would.
#include "vorlisk.h"

#include "FSM.h"
#include "b_automaton.h"
#include "b_automaton_compact.h"
#include "b_automaton_reach.h"
#include "diagnostics.h"
#include "parse_blif.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_set>
#include <vector>

namespace vorlisk {

namespace {

// Nodes of the store above which the partitions kept from state to state
// are dropped, as the compact exploration does.
constexpr std::size_t kept_nodes_bound = std::size_t{1} << 22;

void write_count_progress(std::size_t steps) {
  output_text("COUNTING STATES: IMAGE STEP " + std::to_string(steps) + "   \r");
  flush_if_due();
}

// Whether the first variables of the manager are the latch outputs, one
// per latch, as the reactions of a state read them.
bool latches_lead(b_automaton& automaton) {
  bddpp_manager* manager = automaton.manager_associe();
  const int nb_state = automaton.nb_state_vars();
  if (nb_state > manager->nb_vars || nb_state > static_cast<int>(automaton.state_var_names.size())) return false;
  for (int k = 0; k < nb_state; ++k) {
    if (manager->Name_var_by_index(k) != automaton.state_var_names[static_cast<std::size_t>(k)]) return false;
  }
  return true;
}

// The greatest distance from state 1 in the explored machine.
std::size_t depth_of(const FSM& machine) {
  std::vector<std::vector<int>> successors(static_cast<std::size_t>(std::max(machine.states_number, 2)));
  for (const FSM_transition& t : machine.transitions) {
    if (t.pre_state > 0 && t.post_state > 0 && t.pre_state < static_cast<int>(successors.size()) &&
        t.post_state < static_cast<int>(successors.size())) {
      successors[static_cast<std::size_t>(t.pre_state)].push_back(t.post_state);
    }
  }
  std::vector<std::size_t> distance(successors.size(), 0);
  std::vector<char> seen(successors.size(), 0);
  std::deque<int> queue{1};
  seen[1] = 1;
  std::size_t depth = 0;
  while (!queue.empty()) {
    const int state = queue.front();
    queue.pop_front();
    for (const int next : successors[static_cast<std::size_t>(state)]) {
      if (seen[static_cast<std::size_t>(next)] != 0) continue;
      seen[static_cast<std::size_t>(next)] = 1;
      distance[static_cast<std::size_t>(next)] = distance[static_cast<std::size_t>(state)] + 1;
      depth = std::max(depth, distance[static_cast<std::size_t>(next)]);
      queue.push_back(next);
    }
  }
  return depth;
}

// The count by explicit exploration, breadth first, one layer per image
// step. A state whose reaction cannot be evaluated ends the run (status 1)
// after the evaluation has shown why.
reach_count count_explicitly(b_automaton& automaton, const std::string& name) {
  reach_count count;
  if (!latches_lead(automaton)) {
    std::vector<bdd> states;
    // The trace of the input classes belongs to the machine's run.
    quiet_diagnostics quiet;
    const std::unique_ptr<FSM> machine = explore(automaton, name, &states);
    if (!machine) stop_run(1);
    count.states = std::to_string(states.size());
    count.image_steps = depth_of(*machine);
    return count;
  }
  automaton.sort();
  bddpp_manager* manager = automaton.manager_associe();
  compact_reactions reactions(automaton);
  reactions.build_conditions(false);
  std::string start;
  for (int k = 0; k < automaton.nb_state_vars(); ++k) {
    const int value = automaton.initial_values[static_cast<std::size_t>(k)];
    start.push_back(value == 0 ? '0' : value == 1 ? '1' : '2');
  }
  std::unordered_set<std::string> known{start};
  std::vector<std::string> layer{start};
  std::vector<compact_reaction> found;
  while (!layer.empty()) {
    std::vector<std::string> next_layer;
    for (const std::string& state : layer) {
      if (manager->unique_table.size() > kept_nodes_bound) reactions.forget_partitions();
      manager->Bdd_safe_point();
      if (!reactions.of_state(state, found)) stop_run(1);
      for (const compact_reaction& r : found) {
        if (known.insert(r.next).second) next_layer.push_back(r.next);
      }
      flush_if_due();
    }
    if (!next_layer.empty()) write_count_progress(++count.image_steps);
    layer.swap(next_layer);
  }
  count.states = std::to_string(known.size());
  return count;
}

}  // namespace

int count_states(const class_blif_parser& parser, const std::string& name) {
  b_automaton& automaton = *parser.automaton;
  automaton.sort();
  const reach_count count = reach_applies(automaton)
                                ? count_reachable_states(automaton, write_count_progress)
                                : count_explicitly(automaton, name);
  output_text("COUNT TERMINATED ...                 \n");
  output_text("REACHABLE STATES: " + count.states + "\n");
  output_text("IMAGE STEPS: " + std::to_string(count.image_steps) + "\n");
  return 0;
}

}  // namespace vorlisk
