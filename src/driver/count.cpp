// The run of `-count`: the number of reachable states and of image steps,
// without writing a machine.
//
// A well-formed circuit is counted on diagrams (b_automaton_reach.h). Any
// other one (a combinational cycle, a signal read but never defined, a latch
// without initial value, a latch output named on two `.latch` lines) is
// explored state by state by the exploration itself, with the compact
// machine's reactions, so that a reaction without value ends the run with
// the exploration's own message, exactly where the exploration would.
#include "count.h"

#include "b_automaton.h"
#include "b_automaton_classes.h"
#include "b_automaton_compact.h"
#include "b_automaton_reach.h"
#include "diagnostics.h"
#include "explore.h"
#include "machine_stream.h"
#include "reaction.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace vorlisk {

namespace {

void write_count_progress(std::size_t steps) {
  output_text("COUNTING STATES: IMAGE STEP " + std::to_string(steps) + "   \r");
  flush_if_due();
}

// Counts the states of the machine handed down and their distance from
// the start state: a state is first found from a state one step closer. A
// progress line comes each time a state one step further is found.
class counting_sink : public machine_sink {
 public:
  void state_begins(int number, const state_value&) override {
    if (depth_.empty()) depth_.push_back(0);
    source_ = static_cast<std::size_t>(number - 1);
  }
  void transition(int target, const reaction&) override {
    if (static_cast<std::size_t>(target) <= depth_.size()) return;
    const std::size_t depth = depth_[source_] + 1;
    depth_.push_back(depth);
    if (depth > steps_) write_count_progress(steps_ = depth);
  }
  void state_ends() override {}
  void exploration_ends() override {}

  std::size_t states() const { return std::max<std::size_t>(depth_.size(), 1); }
  std::size_t steps() const { return steps_; }

 private:
  std::vector<std::size_t> depth_;  // by state number - 1: image steps from the start state
  std::size_t source_ = 0;
  std::size_t steps_ = 0;
};

// The count by explicit exploration, breadth first, with the reactions the
// exploration itself would take. A state whose reaction cannot be
// evaluated ends the run (status 1) after the evaluation has shown why.
reach_count count_explicitly(b_automaton& automaton) {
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
  counting_sink counted;
  exploration_options options;
  options.progress = false;
  if (!explore(automaton, *producer, counted, options)) stop_run(1);
  reach_count count;
  count.states = std::to_string(counted.states());
  count.image_steps = counted.steps();
  return count;
}

}  // namespace

int count_states(b_automaton& automaton) {
  const reach_count count =
      reach_applies(automaton) ? count_reachable_states(automaton, write_count_progress) : count_explicitly(automaton);
  output_text("COUNT TERMINATED ...                 \n");
  output_text("REACHABLE STATES: " + count.states + "\n");
  output_text("IMAGE STEPS: " + std::to_string(count.image_steps) + "\n");
  return 0;
}

}  // namespace vorlisk
