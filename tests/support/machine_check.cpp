#include "machine_check.h"

#include <random>
#include <utility>

namespace test_support {

namespace {

// Every input vector over `nb_inputs` inputs.
std::vector<std::string> every_vector(std::size_t nb_inputs) {
  std::vector<std::string> vectors;
  for (unsigned long v = 0; v < (1ul << nb_inputs); ++v) {
    std::string input(nb_inputs, '0');
    for (std::size_t j = 0; j < nb_inputs; ++j) input[j] = ((v >> j) & 1ul) != 0 ? '1' : '0';
    vectors.push_back(input);
  }
  return vectors;
}

}  // namespace

lockstep_result run_in_lockstep(const machine_step& reference, const std::string& reference_start,
                                const machine_step& machine, const std::string& machine_start, std::size_t nb_inputs) {
  lockstep_result result;
  const bool every = nb_inputs <= 12;
  std::vector<std::string> vectors = every ? every_vector(nb_inputs) : std::vector<std::string>(300);
  std::mt19937 random(12345);
  std::vector<std::pair<std::string, std::string>> queue{{reference_start, machine_start}};
  result.paired[reference_start] = machine_start;
  for (std::size_t q = 0; q < queue.size(); ++q) {
    const auto [r, m] = queue[q];
    if (!every) {
      for (std::string& input : vectors) {
        input.assign(nb_inputs, '0');
        for (char& c : input) c = (random() & 1u) != 0 ? '1' : '0';
      }
    }
    for (const std::string& input : vectors) {
      const std::vector<machine_reaction> expected = reference(r, input);
      const std::vector<machine_reaction> got = machine(m, input);
      const std::string where = "states " + r + " and " + m + ", input " + input + ": ";
      if (expected.size() != 1 || got.size() != 1) {
        result.fault =
            where + std::to_string(expected.size()) + " and " + std::to_string(got.size()) + " reactions, not one each";
        return result;
      }
      if (expected[0].outputs != got[0].outputs) {
        result.fault = where + "outputs " + expected[0].outputs + " and " + got[0].outputs;
        return result;
      }
      const auto [at, added] = result.paired.emplace(expected[0].next, got[0].next);
      if (added) {
        queue.emplace_back(expected[0].next, got[0].next);
      } else if (at->second != got[0].next) {
        result.fault = where + expected[0].next + " paired with " + at->second + " and " + got[0].next;
        return result;
      }
    }
  }
  return result;
}

long classes_by_input_vectors(const machine_step& step, const std::string& start, std::size_t nb_inputs) {
  if (nb_inputs > 16) return -1;
  const std::vector<std::string> vectors = every_vector(nb_inputs);
  // Every state reached, with its successor and outputs under each vector.
  std::map<std::string, std::size_t> index{{start, 0}};
  std::vector<std::string> states{start};
  std::vector<std::vector<std::size_t>> next;
  std::vector<std::vector<std::string>> outputs;
  for (std::size_t s = 0; s < states.size(); ++s) {
    next.emplace_back();
    outputs.emplace_back();
    for (const std::string& input : vectors) {
      const std::vector<machine_reaction> reactions = step(states[s], input);
      if (reactions.size() != 1) return -1;
      const auto [at, added] = index.emplace(reactions[0].next, states.size());
      if (added) states.push_back(reactions[0].next);
      next[s].push_back(at->second);
      outputs[s].push_back(reactions[0].outputs);
    }
  }
  // Classes by outputs, then by the classes of the successors.
  std::vector<std::size_t> class_of(states.size());
  std::size_t count = 0;
  {
    std::map<std::vector<std::string>, std::size_t> classes;
    for (std::size_t s = 0; s < states.size(); ++s) {
      class_of[s] = classes.emplace(outputs[s], classes.size()).first->second;
    }
    count = classes.size();
  }
  for (;;) {
    std::map<std::vector<std::size_t>, std::size_t> classes;
    std::vector<std::size_t> refined(states.size());
    for (std::size_t s = 0; s < states.size(); ++s) {
      std::vector<std::size_t> key{class_of[s]};
      for (const std::size_t t : next[s]) key.push_back(class_of[t]);
      refined[s] = classes.emplace(key, classes.size()).first->second;
    }
    class_of = refined;
    if (classes.size() == count) return static_cast<long>(count);
    count = classes.size();
  }
}

}  // namespace test_support
