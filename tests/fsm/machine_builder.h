// Builders of explicit machines for the tests: a manager with named
// variables in the layout the exploration gives them (latch outputs, latch
// inputs, inputs, outputs), and conditions written as small sums of
// products ("a.!b+c", "1", "0") that can both become BDDs and be evaluated
// directly, without the engine.
#ifndef VORLISK_TESTS_FSM_MACHINE_BUILDER_H
#define VORLISK_TESTS_FSM_MACHINE_BUILDER_H

#include "FSM.h"
#include "bddpp.h"

#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace fsm_test {

// A sum of products: each product is a list of (variable name, polarity).
// The empty sum is FALSE; a sum holding an empty product is TRUE.
using literal = std::pair<std::string, bool>;
using sum_of_products = std::vector<std::vector<literal>>;

// Reads "1", "0" or products of names and "!name" joined by "." and "+".
sum_of_products parse_sop(const std::string& text);
// Value of the sum under a valuation; names missing from it count as false.
bool evaluate(const sum_of_products& f, const std::map<std::string, bool>& valuation);
// The BDD of the sum over the variables of `manager` (named variables only).
bdd build_bdd(bddpp_manager& manager, const sum_of_products& f);
bdd build_bdd(bddpp_manager& manager, const std::string& text);
// Names of the positive literals of a single product ("x.y" gives {x, y}, "0" none).
std::set<std::string> product_names(const std::string& text);

struct transition_case {
  int from;
  int to;
  std::string condition;  // sum of products over the inputs
  std::string actions;    // product of the emitted outputs, "0" for none
};

struct machine_case {
  std::string name;                                            // machine and golden file name
  std::vector<std::string> variables;                          // manager variables, index order
  std::vector<std::pair<FSM_type_input, std::string>> inputs;  // inputs in order
  std::vector<std::string> outputs;                            // action names in order
  std::vector<transition_case> transitions;                    // in order
};

// A manager and the machine built over it; the manager outlives the machine.
struct built_machine {
  std::unique_ptr<bddpp_manager> manager;
  std::unique_ptr<FSM> fsm;
};

// A manager with the variables of `c`, and the inputs and transitions of `c`
// over it.
std::unique_ptr<bddpp_manager> build_manager(const machine_case& c);
std::list<FSM_input> machine_inputs(const machine_case& c);
std::list<FSM_transition> build_transitions(bddpp_manager& manager, const machine_case& c);

built_machine build_machine(const machine_case& c);

// The machines written to golden files; the first is the one-latch toggle.
const std::vector<machine_case>& golden_machines();

}  // namespace fsm_test

#endif
