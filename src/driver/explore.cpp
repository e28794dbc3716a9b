// Breadth-first exploration: the states are numbered in the order they are
// found, each known by its value, and queued; the producer's reactions of
// each state go down to the sink with the number of their successor.
#include "explore.h"

#include "FSM.h"
#include "b_automaton.h"
#include "diagnostics.h"
#include "machine_stream.h"
#include "reaction.h"

#include <deque>
#include <unordered_map>
#include <vector>

namespace vorlisk {

namespace {

// Nodes of the store above which what the producer and the sinks keep from
// state to state is dropped (a node and its share of the tables take about
// a hundred bytes).
constexpr std::size_t kept_nodes_bound = std::size_t{1} << 22;

// The states found so far, numbered from 1 in the order they are found and
// found again by their values without a scan; and the queue of those still
// to take.
class state_numbering {
 public:
  // Number of the state `value`; a new state is numbered and queued.
  int number_of(const state_value& value) {
    // Most successors are known: they are looked up without making a key.
    const auto found = numbers_.find(value);
    if (found != numbers_.end()) return found->second;
    const int number = static_cast<int>(values_.size()) + 1;
    values_.push_back(&numbers_.emplace(value, number).first->first);
    queue_.push_back(number);
    return number;
  }
  std::size_t size() const { return values_.size(); }
  std::size_t remaining() const { return queue_.size(); }
  bool done() const { return queue_.empty(); }
  // Takes the next queued state.
  int take() {
    const int number = queue_.front();
    queue_.pop_front();
    return number;
  }
  const state_value& value(int number) const { return *values_[static_cast<std::size_t>(number - 1)]; }

 private:
  std::unordered_map<state_value, int, state_value::hash> numbers_;
  std::vector<const state_value*> values_;  // by number - 1: the key in numbers_
  std::deque<int> queue_;
};

// Numbers the successor of each reaction and hands the transition on.
class numbering_sink : public reaction_sink {
 public:
  numbering_sink(state_numbering& numbering, machine_sink& out) : numbering_(numbering), out_(out) {}
  void take(const reaction& r) override { out_.transition(numbering_.number_of(r.next), r); }

 private:
  state_numbering& numbering_;
  machine_sink& out_;
};

}  // namespace

bool explore(b_automaton& automaton, reaction_producer& producer, machine_sink& sink, std::size_t max_states,
             exploration_cut* cut) {
  bddpp_manager* manager = automaton.manager_associe();
  state_numbering numbering;
  numbering.number_of(automaton.initial_state());
  numbering_sink successors(numbering, sink);
  while (!numbering.done()) {
    if (max_states > 0 && numbering.size() > max_states) break;
    // What is kept for later states holds diagrams: past a few million
    // nodes it goes, so that memory follows the state at hand.
    if (manager->unique_table.size() > kept_nodes_bound) {
      producer.forget_kept();
      sink.forget_kept();
    }
    manager->Bdd_safe_point();
    write_progress(numbering.size(), numbering.remaining());
    const int source = numbering.take();
    sink.state_begins(source, numbering.value(source));
    if (!producer.reactions_of(numbering.value(source), successors)) return false;
    flush_if_due();
    sink.state_ends();
  }
  if (!numbering.done()) {
    // Cut at the budget: the states queued stay without transitions.
    const std::size_t found = numbering.size();
    const std::size_t left = numbering.remaining();
    while (!numbering.done()) {
      const int source = numbering.take();
      sink.state_begins(source, numbering.value(source));
      sink.state_ends();
    }
    sink.machine_cut(found, left);
    if (cut != nullptr) *cut = {true, found, left};
  }
  write_exploration_end();
  sink.exploration_ends();
  return true;
}

void write_progress(std::size_t found, std::size_t remaining) {
  output_text("FINDING STATES: " + std::to_string(found) + "  REMAIN STATES: " + std::to_string(remaining) +
              "   \r");
  flush_if_due();
}

void write_exploration_end() { output_text("EXPLORATION TERMINATED ...                 \n"); }

std::list<FSM_input> machine_inputs(const b_automaton& automaton) {
  std::list<FSM_input> inputs;
  for (int j = 0; j < automaton.nb_inputs(); ++j) {
    inputs.emplace_back(pure_input, automaton.nom_input(j));
  }
  return inputs;
}

std::list<std::string> machine_outputs(const b_automaton& automaton) {
  std::list<std::string> outputs;
  for (int i = 0; i < automaton.nb_outputs(); ++i) outputs.push_back(automaton.nom_output(i));
  return outputs;
}

}  // namespace vorlisk
