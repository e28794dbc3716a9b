// The run of `-count`: the number of reachable states and of image steps,
// without writing a machine.
//
// A well-formed circuit is counted on diagrams (b_automaton_reach.h). Any
// other one (a combinational cycle, a signal read but never defined, a latch
// without initial value, a latch output named on two `.latch` lines) is
// explored state by state, as the compact machine is, so that a reaction
// without value ends the run with the exploration's own message, exactly
// where the exploration would.
#include "count.h"

#include "b_automaton.h"
#include "b_automaton_classes.h"
#include "b_automaton_compact.h"
#include "b_automaton_reach.h"
#include "diagnostics.h"
#include "reaction.h"

#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace vorlisk {

namespace {

// Nodes of the store above which what the producer keeps from state to state
// is dropped, as the exploration does.
constexpr std::size_t kept_nodes_bound = std::size_t{1} << 22;

void write_count_progress(std::size_t steps) {
  output_text("COUNTING STATES: IMAGE STEP " + std::to_string(steps) + "   \r");
  flush_if_due();
}

// Collects the successors of a state that are not known yet.
class new_successors : public reaction_sink {
 public:
  new_successors(std::unordered_set<state_value, state_value::hash>& known, std::vector<state_value>& layer)
      : known_(known), layer_(layer) {}
  void take(const reaction& r) override {
    if (known_.insert(r.next).second) layer_.push_back(r.next);
  }

 private:
  std::unordered_set<state_value, state_value::hash>& known_;
  std::vector<state_value>& layer_;
};

// The count by explicit exploration, breadth first, one layer per image
// step, with the reactions the exploration itself would take. A state whose
// reaction cannot be evaluated ends the run (status 1) after the evaluation
// has shown why.
reach_count count_explicitly(b_automaton& automaton) {
  bddpp_manager* manager = automaton.manager_associe();
  std::unique_ptr<reaction_producer> producer;
  if (compact_reactions::applies_to(automaton)) {
    auto reactions = std::make_unique<compact_reactions>(automaton);
    reactions->build_conditions(false);
    producer = std::move(reactions);
  } else {
    producer = std::make_unique<class_reactions>(automaton);
  }
  // The trace of the input classes belongs to the machine's run.
  quiet_diagnostics quiet;
  reach_count count;
  std::unordered_set<state_value, state_value::hash> known{automaton.initial_state()};
  std::vector<state_value> layer{automaton.initial_state()};
  std::vector<state_value> next_layer;
  new_successors successors(known, next_layer);
  while (!layer.empty()) {
    next_layer.clear();
    for (const state_value& state : layer) {
      if (manager->unique_table.size() > kept_nodes_bound) producer->forget_kept();
      manager->Bdd_safe_point();
      if (!producer->reactions_of(state, successors)) stop_run(1);
      flush_if_due();
    }
    if (!next_layer.empty()) write_count_progress(++count.image_steps);
    layer.swap(next_layer);
  }
  count.states = std::to_string(known.size());
  return count;
}

}  // namespace

int count_states(b_automaton& automaton) {
  const reach_count count = reach_applies(automaton) ? count_reachable_states(automaton, write_count_progress)
                                                     : count_explicitly(automaton);
  output_text("COUNT TERMINATED ...                 \n");
  output_text("REACHABLE STATES: " + count.states + "\n");
  output_text("IMAGE STEPS: " + std::to_string(count.image_steps) + "\n");
  return 0;
}

}  // namespace vorlisk
