// The breadth-first exploration of the reachable states of an automaton.
//
// One loop serves both machines: a producer gives the reactions of each
// state (class by class, or one per successor and emitted outputs), the
// exploration numbers the successors as they come, queues the new ones and
// hands the machine, state by state, to a sink (the writers, the merger of
// the compact machine).
#ifndef VORLISK_EXPLORE_H
#define VORLISK_EXPLORE_H

#include "exploration_watch.h"
#include "tuning.h"

#include <chrono>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <vector>

class b_automaton;
class FSM_input;
class machine_sink;
class reaction_producer;

namespace vorlisk {

// How an exploration runs: its budgets of states and of time, whether it
// writes its progress on standard output and where the progress inside a
// long state goes, and the bounds it tunes its memory with.
struct exploration_options {
  std::size_t max_states = 0;  // 0: no budget
  // Once more than this many transitions are handed down, the exploration is
  // cut after the state at hand as at its budget of states; 0: no budget.
  std::size_t max_transitions = 0;
  // When given, the exploration stops at this time as at its budget of states.
  std::optional<std::chrono::steady_clock::time_point> deadline;
  bool progress = true;                      // the progress lines and the end line
  live_progress live = live_progress::none;  // the line of progress inside a long state
  tuning_bounds bounds;
};

// How far an exploration went: when it stopped at its budget, the states
// numbered, those of them left unexplored and those explored in part.
struct exploration_cut {
  bool cut = false;         // the budget stopped the exploration before its end
  std::size_t found = 0;    // states numbered
  std::size_t left = 0;     // of them, states not explored
  std::size_t in_part = 0;  // of them, states explored in part (0 or 1)
};

// Explores breadth first every state reachable from the initial state of
// the automaton (dated by sort()). States are numbered from 1 in the order
// they are found and taken in number order; each is handed to `sink` with
// the transitions `producer` gives for it, in the producer's order. Writes
// the progress lines on standard output (unless `options` says not to) and
// makes a safe point of the manager before each state. Returns false, once the evaluation has shown
// why, when a reaction cannot be evaluated; the sink then stops in the
// middle of a state.
//
// With a budget (`options.max_states` > 0), states are numbered while no
// more than `max_states` are: a machine of that many states is explored to
// its end, and a larger one is cut once one more state is found. With a
// deadline, the exploration stops at that time. Either stop comes at once,
// inside a state too (stop_request.h): that state keeps the transitions
// handed over before and is explored in part (state_explored_in_part), and
// every other state explored keeps all its transitions. Every successor of
// an explored state is numbered. The states still queued then go to the
// sink in number order without transitions, the sink hears of the cut
// (machine_cut) and `cut`, when given, says how many states were found,
// left and explored in part.
bool explore(b_automaton& automaton, reaction_producer& producer, machine_sink& sink,
             const exploration_options& options = {}, exploration_cut* cut = nullptr);

// The progress line of an exploration (found states, states still queued,
// the one about to be taken counted), ended by a carriage return so that the
// next one overwrites it; and the line that ends the exploration.
void write_progress(std::size_t found, std::size_t remaining);
void write_exploration_end();

// The inputs (all pure) and outputs of the explicit machine of an
// automaton, in the automaton's order. The inputs are the automaton's, then
// its free signals (free_signal_names): the conditions read both.
std::list<FSM_input> machine_inputs(const b_automaton& automaton);
// The names of the free signals of an automaton (b_automaton::free_variables),
// in variable order.
std::vector<std::string> free_signal_names(const b_automaton& automaton);
std::list<std::string> machine_outputs(const b_automaton& automaton);

}  // namespace vorlisk

#endif
