// Machines compared input vector by input vector, for the tests of the
// compact and minimal machines: two machines run in lockstep, and the classes
// of equivalent states found by a plain refinement over every input vector,
// written apart from the minimiser and sharing nothing with it.
#ifndef VORLISK_TESTS_MACHINE_CHECK_H
#define VORLISK_TESTS_MACHINE_CHECK_H

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace test_support {

// What a state does under one input vector.
struct machine_reaction {
  std::string next;     // name of the successor
  std::string outputs;  // '0'/'1' per output
};

// The reactions of the state named `state` under `input` ('0'/'1' per
// input): exactly one for a deterministic, completely specified machine.
using machine_step = std::function<std::vector<machine_reaction>(const std::string& state, const std::string& input)>;

// A lockstep run: the machine state paired with each reference state
// reached, and the first fault found (empty when none).
struct lockstep_result {
  std::map<std::string, std::string> paired;
  std::string fault;
};

// Runs `reference` and `machine` in lockstep from their start states on
// every input vector up to 12 inputs, else on 300 vectors drawn anew for each
// pair of states with a fixed seed: in every pair of states reached, each has exactly one
// reaction, both emit the same outputs, and a reference state is never
// paired with two machine states.
lockstep_result run_in_lockstep(const machine_step& reference, const std::string& reference_start,
                                const machine_step& machine, const std::string& machine_start, std::size_t nb_inputs);

// The number of classes of equivalent states among the states `step`
// reaches from `start`, by refinement over every input vector (at most 16
// inputs): first by the outputs under each vector, then by the classes of
// the successors under each vector, until no class splits. -1 when a state
// does not have exactly one reaction under some vector.
long classes_by_input_vectors(const machine_step& step, const std::string& start, std::size_t nb_inputs);

}  // namespace test_support

#endif
