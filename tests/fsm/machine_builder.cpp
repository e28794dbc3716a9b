#include "machine_builder.h"

#include <gtest/gtest.h>

#include <list>
#include <sstream>

namespace fsm_test {

namespace {

std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

}  // namespace

sum_of_products parse_sop(const std::string& text) {
  if (text == "0") return {};
  if (text == "1") return {{}};
  sum_of_products sum;
  for (const std::string& product : split(text, '+')) {
    std::vector<literal> literals;
    for (const std::string& lit : split(product, '.')) {
      if (lit.empty() || lit == "!") {
        ADD_FAILURE() << "bad condition: " << text;
        return {};
      }
      if (lit[0] == '!') {
        literals.emplace_back(lit.substr(1), false);
      } else {
        literals.emplace_back(lit, true);
      }
    }
    sum.push_back(literals);
  }
  return sum;
}

bool evaluate(const sum_of_products& f, const std::map<std::string, bool>& valuation) {
  for (const auto& product : f) {
    bool holds = true;
    for (const literal& lit : product) {
      const auto found = valuation.find(lit.first);
      const bool value = found != valuation.end() && found->second;
      if (value != lit.second) holds = false;
    }
    if (holds) return true;
  }
  return false;
}

bdd build_bdd(bddpp_manager& manager, const sum_of_products& f) {
  bdd sum = manager.Bdd_zero();
  for (const auto& product : f) {
    bdd term = manager.Bdd_one();
    for (const literal& lit : product) {
      if (manager.Index_var_by_name(lit.first) < 0) {
        ADD_FAILURE() << "unknown variable " << lit.first;
      }
      const bdd x = manager.Bdd_var_by_name(lit.first);
      term = manager.Bdd_and(term, lit.second ? x : manager.Bdd_not(x));
    }
    sum = manager.Bdd_or(sum, term);
  }
  return sum;
}

bdd build_bdd(bddpp_manager& manager, const std::string& text) { return build_bdd(manager, parse_sop(text)); }

std::set<std::string> product_names(const std::string& text) {
  std::set<std::string> names;
  for (const auto& product : parse_sop(text)) {
    for (const literal& lit : product) names.insert(lit.first);
  }
  return names;
}

std::unique_ptr<bddpp_manager> build_manager(const machine_case& c) {
  auto manager = std::make_unique<bddpp_manager>();
  for (const std::string& v : c.variables) manager->New_var_last(v);
  return manager;
}

std::list<FSM_input> machine_inputs(const machine_case& c) {
  std::list<FSM_input> inputs;
  for (const auto& input : c.inputs) inputs.emplace_back(input.first, input.second);
  return inputs;
}

std::list<FSM_transition> build_transitions(bddpp_manager& manager, const machine_case& c) {
  std::list<FSM_transition> transitions;
  for (const transition_case& t : c.transitions) {
    transitions.emplace_back(&manager, t.from, t.to, build_bdd(manager, t.condition), build_bdd(manager, t.actions));
  }
  return transitions;
}

built_machine build_machine(const machine_case& c) {
  built_machine built;
  built.manager = build_manager(c);
  const std::list<std::string> outputs(c.outputs.begin(), c.outputs.end());
  built.fsm = std::make_unique<FSM>(built.manager.get(), c.name, 1, 0, machine_inputs(c), outputs,
                                    build_transitions(*built.manager, c));
  return built;
}

const std::vector<machine_case>& golden_machines() {
  static const std::vector<machine_case> machines = {
      // One latch s (next value d = e xor s), input e, output o = s.
      {"toggle",
       {"s", "d", "e", "o"},
       {{pure_input, "e"}},
       {"o"},
       {{1, 2, "e", "0"}, {1, 1, "!e", "0"}, {2, 2, "!e", "o"}, {2, 1, "e", "o"}}},
      // Every condition is TRUE: each state has a single leaf.
      {"no_inputs", {"s", "d", "o"}, {}, {"o"}, {{1, 2, "1", "0"}, {2, 1, "1", "o"}}},
      // b is tested only where a is 1.
      {"no_outputs",
       {"s", "d", "a", "b"},
       {{pure_input, "a"}, {pure_input, "b"}},
       {},
       {{1, 2, "a.b", "0"}, {1, 1, "a.!b", "0"}, {1, 1, "!a", "0"}, {2, 1, "1", "0"}}},
      {"no_transitions", {"a", "x"}, {{pure_input, "a"}}, {"x"}, {}},
      {"two_outputs",
       {"s", "d", "a", "x", "y"},
       {{pure_input, "a"}},
       {"x", "y"},
       {{1, 2, "a", "x.y"}, {1, 1, "!a", "0"}, {2, 1, "1", "y"}}},
      {"true_only", {"a", "x"}, {{pure_input, "a"}}, {"x"}, {{1, 1, "1", "x"}}},
      {"input_kinds",
       {"p", "b", "i", "u", "x"},
       {{pure_input, "p"}, {bool_input, "b"}, {integer_input, "i"}, {undefined_input, "u"}},
       {"x"},
       {{1, 1, "p.b", "x"}, {1, 2, "!p+!b", "0"}, {2, 1, "b", "0"}, {2, 2, "!b", "x"}}},
      // The latch input d is driven by nothing, so the conditions test it
      // although it is neither an input nor an output.
      {"free_latch_input", {"s", "d", "x"}, {}, {"x"}, {{1, 2, "d", "0"}, {1, 1, "!d", "x"}, {2, 1, "1", "x"}}},
  };
  return machines;
}

}  // namespace fsm_test
