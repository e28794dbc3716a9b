#include "small_circuit.h"

#include <gtest/gtest.h>

namespace test_support {

namespace {

std::list<std::string> latch_names(const std::vector<latch_spec>& latches, bool outputs) {
  std::list<std::string> names;
  for (const latch_spec& latch : latches) names.push_back(outputs ? latch.output : latch.input);
  return names;
}

}  // namespace

small_circuit::small_circuit(std::vector<latch_spec> latch_list, std::list<std::string> inputs,
                             std::list<std::string> outputs, std::list<std::string> locals)
    : latches(std::move(latch_list)) {
  std::list<std::string> state = latch_names(latches, true);
  std::list<std::string> next = latch_names(latches, false);
  declaration = std::make_unique<b_autom_dec>(state, next, inputs, outputs, locals);
}

small_circuit::~small_circuit() {
  // The automaton holds handles on nodes of the manager, which the wood owns.
  automaton.reset();
  declaration.reset();
}

bdd small_circuit::var(const std::string& name) const {
  const long at = index(name);
  EXPECT_GE(at, 0) << "no variable " << name;
  return manager()->Bdd_var_by_index(at);
}

void small_circuit::define(const std::string& name, const bdd& right) {
  // The wood owns the equation once it is registered.
  new Bddexpression(name, wood(), var(name), right, 0, 0);
}

b_automaton& small_circuit::build() {
  std::vector<int> init;
  for (const latch_spec& latch : latches) init.push_back(latch.init);
  automaton = std::make_unique<b_automaton>(declaration.get(), init.data(), manager()->Bdd_one(),
                                            manager()->Bdd_zero());
  automaton->sort();
  return *automaton;
}

std::vector<int> small_circuit::vector(int fill) const {
  const b_autom_dec& d = *declaration;
  return std::vector<int>(2 * d.nb_state + d.nb_input + d.nb_output + d.nb_local, fill);
}

std::list<bdd> classes_of(b_automaton& automaton, const bdd& state, std::string* trace) {
  testing::internal::CaptureStderr();
  std::list<bdd> classes = automaton.old_sensibilite_entrees(state);
  const std::string written = testing::internal::GetCapturedStderr();
  if (trace != nullptr) *trace = written;
  return classes;
}

}  // namespace test_support
