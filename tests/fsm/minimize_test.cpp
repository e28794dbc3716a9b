// The minimiser of compact machines: small machines whose minimal machine is
// written out, and random machines checked against a plain refinement over
// input vectors, run in lockstep with their minimal machine, and minimised
// again.
#include "FSM_minimize.h"
#include "diagnostics.h"
#include "machine_builder.h"
#include "machine_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// A compact machine as the minimiser receives and gives it: states named
// by latch values, each transition with its successor, emitted columns,
// condition (or factors) and actions.
struct recorded_edge {
  int target;
  std::string target_name;
  std::string outputs;
  bdd condition;
  std::vector<bdd> factors;
  bdd actions;
};
struct recorded_state {
  std::string name;
  std::vector<recorded_edge> edges;
};

state_value value_named(const std::string& name) {
  std::vector<int> values;
  for (const char c : name) values.push_back(c == '1' ? 1 : 0);
  return state_value(values.data(), static_cast<int>(values.size()), static_cast<int>(values.size()));
}

// The machine a sink of the stream receives, and whether the exploration
// ended after its last state.
class recording_sink : public machine_sink {
 public:
  void state_begins(int number, const state_value& value) override {
    EXPECT_EQ(number, static_cast<int>(states.size()) + 1);
    EXPECT_FALSE(ended);
    states.push_back({value.name(), {}});
  }
  void transition(int target, const reaction& r) override {
    EXPECT_TRUE(r.factors.empty());
    EXPECT_EQ(r.literals, nullptr);
    states.back().edges.push_back({target, r.next.name(), r.columns, r.condition, {}, r.actions});
  }
  void state_ends() override {}
  void exploration_ends() override { ended = true; }
  std::vector<recorded_state> states;
  bool ended = false;
};

// Hands `machine` down the stream to `sink` state by state, without the end
// of the exploration.
void replay(const std::vector<recorded_state>& machine, machine_sink& sink) {
  reaction r;
  for (std::size_t s = 0; s < machine.size(); ++s) {
    sink.state_begins(static_cast<int>(s) + 1, value_named(machine[s].name));
    for (const recorded_edge& e : machine[s].edges) {
      r.next = value_named(e.target_name);
      r.columns = e.outputs;
      r.condition = e.condition;
      r.factors = e.factors;
      r.actions = e.actions;
      sink.transition(e.target, r);
    }
    sink.state_ends();
  }
}

// The minimal machine of `machine`.
std::vector<recorded_state> minimal_machine(bddpp_manager& m, const std::vector<recorded_state>& machine) {
  recording_sink out;
  minimizing_sink minimizer(m, out);
  replay(machine, minimizer);
  EXPECT_FALSE(out.ended);
  minimizer.exploration_ends();
  EXPECT_TRUE(out.ended);
  EXPECT_EQ(minimizer.states_before(), machine.size());
  EXPECT_EQ(minimizer.states_after(), out.states.size());
  return out.states;
}

// A machine written as text: per state its name and its transitions, each
// to a state number with outputs and a condition over the inputs a and b.
struct edge_text {
  int target;
  std::string outputs;
  std::string condition;
};
struct state_text {
  std::string name;
  std::vector<edge_text> edges;
};

bddpp_manager& inputs_ab() {
  static bddpp_manager m;
  if (m.nb_vars == 0) {
    m.New_var_last("a");
    m.New_var_last("b");
  }
  return m;
}

std::vector<recorded_state> machine_of(bddpp_manager& m, const std::vector<state_text>& text) {
  std::vector<recorded_state> machine;
  for (const state_text& s : text) {
    recorded_state state{s.name, {}};
    for (const edge_text& e : s.edges) {
      recorded_edge edge;
      edge.target = e.target;
      edge.target_name = text[static_cast<std::size_t>(e.target - 1)].name;
      edge.outputs = e.outputs;
      edge.condition = fsm_test::build_bdd(m, e.condition);
      edge.actions = e.outputs.find('1') == std::string::npos ? m.Bdd_zero() : m.Bdd_one();
      state.edges.push_back(edge);
    }
    machine.push_back(state);
  }
  return machine;
}

void expect_same_machine(const std::vector<recorded_state>& expected, const std::vector<recorded_state>& got) {
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t s = 0; s < got.size(); ++s) {
    SCOPED_TRACE("state " + std::to_string(s + 1));
    EXPECT_EQ(got[s].name, expected[s].name);
    ASSERT_EQ(got[s].edges.size(), expected[s].edges.size());
    for (std::size_t e = 0; e < got[s].edges.size(); ++e) {
      const recorded_edge& g = got[s].edges[e];
      const recorded_edge& x = expected[s].edges[e];
      EXPECT_EQ(g.target, x.target) << "edge " << e;
      EXPECT_EQ(g.target_name, x.target_name) << "edge " << e;
      EXPECT_EQ(g.outputs, x.outputs) << "edge " << e;
      EXPECT_EQ(g.condition, x.condition) << "edge " << e;
      EXPECT_TRUE(g.factors.empty());
      EXPECT_EQ(g.actions, x.actions) << "edge " << e;
    }
  }
}

TEST(Minimizer, SmallMachines) {
  struct minimize_case {
    std::string label;
    std::vector<state_text> machine;
    std::vector<state_text> minimal;
  };
  const std::vector<state_text> toggle = {{"0", {{1, "0", "!a"}, {2, "0", "a"}}},
                                          {"1", {{1, "1", "a"}, {2, "1", "!a"}}}};
  // The states differ by the conditions under which they emit the same
  // outputs.
  const std::vector<state_text> same_outputs_elsewhere = {{"0", {{2, "0", "!a"}, {2, "1", "a"}}},
                                                          {"1", {{1, "0", "a"}, {1, "1", "!a"}}}};
  const std::vector<minimize_case> cases = {
      {"a minimal machine comes out unchanged", toggle, toggle},
      {"outputs under other conditions keep states apart", same_outputs_elsewhere, same_outputs_elsewhere},
      {"equivalent states are named after the first",
       {{"00", {{1, "0", "!a"}, {2, "0", "a"}}},
        {"01", {{1, "1", "!a"}, {3, "1", "a"}}},
        {"10", {{1, "1", "!a"}, {2, "1", "a"}}}},
       {{"00", {{1, "0", "!a"}, {2, "0", "a"}}}, {"01", {{1, "1", "!a"}, {2, "1", "a"}}}}},
      {"transitions into one block with the same outputs merge",
       {{"00", {{2, "0", "!a.b"}, {3, "0", "a+!b"}}}, {"01", {{1, "1", "1"}}}, {"10", {{1, "1", "1"}}}},
       {{"00", {{2, "0", "1"}}}, {"01", {{1, "1", "1"}}}}},
      {"a difference two steps ahead",
       {{"00", {{2, "0", "1"}}}, {"01", {{3, "0", "1"}}}, {"10", {{1, "1", "1"}}}},
       {{"00", {{2, "0", "1"}}}, {"01", {{3, "0", "1"}}}, {"10", {{1, "1", "1"}}}}},
      {"a ring of period two",
       {{"00", {{2, "0", "1"}}}, {"01", {{3, "1", "1"}}}, {"10", {{4, "0", "1"}}}, {"11", {{1, "1", "1"}}}},
       {{"00", {{2, "0", "1"}}}, {"01", {{1, "1", "1"}}}}},
      {"successors numbered by the names of their blocks",
       {{"000", {{2, "0", "!a"}, {3, "0", "a.!b"}, {4, "0", "a.b"}}},
        {"001", {{1, "1", "1"}}},
        {"010", {{1, "0", "1"}}},
        {"100", {{1, "1", "1"}}}},
       {{"000", {{2, "0", "!a+b"}, {3, "0", "a.!b"}}}, {"001", {{1, "1", "1"}}}, {"010", {{1, "0", "1"}}}}},
  };
  bddpp_manager& m = inputs_ab();
  for (const minimize_case& c : cases) {
    SCOPED_TRACE(c.label);
    expect_same_machine(machine_of(m, c.minimal), minimal_machine(m, machine_of(m, c.machine)));
  }
}

TEST(Minimizer, ConditionsGivenAsFactors) {
  bddpp_manager& m = inputs_ab();
  const std::vector<state_text> text = {
      {"00", {{2, "0", "!a.b"}, {3, "0", "a+!b"}}}, {"01", {{1, "1", "1"}}}, {"10", {{1, "1", "1"}}}};
  std::vector<recorded_state> factored = machine_of(m, text);
  // !a.b as the product of its two literals, without the condition.
  recorded_edge& edge = factored[0].edges[0];
  edge.factors = {m.Bdd_not(m.Bdd_var_by_name("a")), m.Bdd_var_by_name("b")};
  edge.condition = bdd();
  expect_same_machine(minimal_machine(m, machine_of(m, text)), minimal_machine(m, factored));
}

TEST(Minimizer, NoStateAndAnUnknownSuccessor) {
  bddpp_manager& m = inputs_ab();
  EXPECT_TRUE(minimal_machine(m, {}).empty());
  std::vector<recorded_state> machine = machine_of(m, {{"0", {{1, "0", "!a"}}}});
  machine.push_back({"1", {{7, "111", "0", m.Bdd_var_by_name("a"), {}, m.Bdd_zero()}}});
  recording_sink out;
  minimizing_sink minimizer(m, out);
  replay(machine, minimizer);
  testing::internal::CaptureStderr();
  EXPECT_THROW(minimizer.exploration_ends(), vorlisk::run_failure);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("a transition goes to a state it does not have"),
            std::string::npos);
}

// --- random machines ---------------------------------------------------------------

// The reactions of a recorded machine under an input vector over the
// variables `inputs` of the manager.
test_support::machine_step step_of(bddpp_manager& m, const std::vector<recorded_state>& machine,
                                   const std::vector<std::string>& inputs) {
  return [&m, &machine, inputs](const std::string& state, const std::string& input) {
    std::vector<test_support::machine_reaction> reactions;
    std::vector<int> values(static_cast<std::size_t>(m.nb_vars), 2);
    for (std::size_t j = 0; j < inputs.size(); ++j) {
      values[static_cast<std::size_t>(m.Index_var_by_name(inputs[j]))] = input[j] == '1' ? 1 : 0;
    }
    for (const recorded_state& s : machine) {
      if (s.name != state) continue;
      for (const recorded_edge& e : s.edges) {
        if (m.Bdd_eval_for_literal(e.condition, values.data()) == 1) reactions.push_back({e.target_name, e.outputs});
      }
    }
    return reactions;
  };
}

// A random complete machine over the inputs, in the compact machine's
// order. Some base states are copied, each copy going to copies of the
// base's successors, so that many states have equivalent ones; now and then
// a copy emits other outputs under one input vector.
// States are named by five latch values, in an order of their own.
std::vector<recorded_state> random_machine(std::mt19937& random, bddpp_manager& m,
                                           const std::vector<std::string>& inputs) {
  const std::size_t vectors = std::size_t{1} << inputs.size();
  const std::size_t bases = 1 + random() % 8;
  const std::vector<std::string> letters = {"00", "01", "10"};
  std::vector<std::vector<std::size_t>> base_next(bases, std::vector<std::size_t>(vectors));
  std::vector<std::vector<std::string>> base_outputs(bases, std::vector<std::string>(vectors));
  for (std::size_t b = 0; b < bases; ++b) {
    for (std::size_t v = 0; v < vectors; ++v) {
      base_next[b][v] = random() % bases;
      base_outputs[b][v] = letters[random() % (1 + random() % letters.size())];
    }
  }
  std::vector<std::vector<std::size_t>> copies(bases);
  std::vector<std::size_t> base_of;
  for (std::size_t b = 0; b < bases; ++b) {
    for (std::size_t c = 0, count = 1 + random() % 4; c < count; ++c) {
      copies[b].push_back(base_of.size());
      base_of.push_back(b);
    }
  }
  // Names in an order of their own, so that renaming shows.
  std::vector<std::string> names;
  for (std::size_t s = 0; s < base_of.size(); ++s) {
    std::string name;
    for (std::size_t bit = 0, v = s * 7 % 32; bit < 5; ++bit) name += "01"[(v >> bit) & 1u];
    names.push_back(name);
  }
  std::vector<std::map<std::pair<std::size_t, std::string>, bdd>> conditions(base_of.size());
  for (std::size_t s = 0; s < base_of.size(); ++s) {
    const std::size_t b = base_of[s];
    for (std::size_t v = 0; v < vectors; ++v) {
      const std::vector<std::size_t>& targets = copies[base_next[b][v]];
      std::string outputs = base_outputs[b][v];
      if (random() % 16 == 0) outputs = letters[random() % letters.size()];
      bdd minterm = m.Bdd_one();
      for (std::size_t j = 0; j < inputs.size(); ++j) {
        const bdd x = m.Bdd_var_by_name(inputs[j]);
        minterm = m.Bdd_and(minterm, ((v >> j) & 1u) != 0 ? x : m.Bdd_not(x));
      }
      bdd& c = conditions[s][{targets[random() % targets.size()], outputs}];
      c = c.node() == nullptr ? minterm : m.Bdd_or(c, minterm);
    }
  }
  // Breadth first from state 0, successors by name, then outputs.
  std::vector<int> number(base_of.size(), 0);
  std::vector<std::size_t> order{0};
  number[0] = 1;
  std::vector<recorded_state> machine;
  for (std::size_t q = 0; q < order.size(); ++q) {
    const std::size_t s = order[q];
    std::vector<std::tuple<std::string, std::string, std::size_t, bdd>> sorted;
    for (const auto& [key, c] : conditions[s]) sorted.emplace_back(names[key.first], key.second, key.first, c);
    std::sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) {
      return std::tie(std::get<0>(x), std::get<1>(x)) < std::tie(std::get<0>(y), std::get<1>(y));
    });
    recorded_state state{names[s], {}};
    for (const auto& [target_name, outputs, target, c] : sorted) {
      if (number[target] == 0) {
        order.push_back(target);
        number[target] = static_cast<int>(order.size());
      }
      recorded_edge edge;
      edge.target = number[target];
      edge.target_name = target_name;
      edge.outputs = outputs;
      edge.condition = c;
      edge.actions = outputs == "00" ? m.Bdd_zero() : m.Bdd_one();
      state.edges.push_back(edge);
    }
    machine.push_back(state);
  }
  return machine;
}

// Whether the machine is in the compact machine's order: breadth first,
// the transitions of each state by successor name, then outputs, successors
// numbered as they first appear.
bool in_compact_order(const std::vector<recorded_state>& machine) {
  int next = 2;
  for (const recorded_state& s : machine) {
    for (std::size_t e = 0; e < s.edges.size(); ++e) {
      const recorded_edge& edge = s.edges[e];
      if (e > 0 &&
          std::tie(s.edges[e - 1].target_name, s.edges[e - 1].outputs) >= std::tie(edge.target_name, edge.outputs)) {
        return false;
      }
      if (edge.target > next || edge.target_name != machine[static_cast<std::size_t>(edge.target - 1)].name)
        return false;
      if (edge.target == next) ++next;
    }
  }
  return next == static_cast<int>(machine.size()) + 1;
}

TEST(Minimizer, RandomMachinesAgainstARefinementOverInputVectors) {
  std::mt19937 random(2027);
  bddpp_manager m;
  const std::vector<std::string> all_inputs = {"i0", "i1", "i2"};
  for (const std::string& name : all_inputs) m.New_var_last(name);
  for (int trial = 0; trial < 300; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const std::vector<std::string> inputs(all_inputs.begin(), all_inputs.begin() + 1 + trial % 3);
    const std::vector<recorded_state> machine = random_machine(random, m, inputs);
    ASSERT_TRUE(in_compact_order(machine));
    const std::vector<recorded_state> minimal = minimal_machine(m, machine);
    const auto step = step_of(m, machine, inputs);
    const auto minimal_step = step_of(m, minimal, inputs);

    EXPECT_EQ(static_cast<long>(minimal.size()),
              test_support::classes_by_input_vectors(step, machine.front().name, inputs.size()));
    EXPECT_TRUE(in_compact_order(minimal));
    // Minimal: minimised again, it comes out unchanged.
    expect_same_machine(minimal, minimal_machine(m, minimal));

    // The same outputs for every input sequence; each state is paired with
    // one minimal state, named after the first state paired with it.
    const test_support::lockstep_result run =
        test_support::run_in_lockstep(step, machine.front().name, minimal_step, minimal.front().name, inputs.size());
    EXPECT_EQ(run.fault, "");
    ASSERT_EQ(run.paired.size(), machine.size());
    std::map<std::string, std::string> first_member;
    for (const recorded_state& s : machine) first_member.emplace(run.paired.at(s.name), s.name);
    ASSERT_EQ(first_member.size(), minimal.size());
    for (const auto& [minimal_name, first] : first_member) EXPECT_EQ(minimal_name, first);
    m.Bdd_safe_point();
  }
}

// Conditions given as factors or as the constant true, and actions that
// are products of outputs: the minimal machine is the same, and every
// successor carries the value of the state that names it.
TEST(Minimizer, FactorsAndActionsOnTheStream) {
  std::mt19937 random(2029);
  bddpp_manager m;
  const std::vector<std::string> inputs = {"i0", "i1"};
  for (const std::string& name : inputs) m.New_var_last(name);
  const bdd o0 = m.New_var_last("o0");
  const bdd o1 = m.New_var_last("o1");
  for (int trial = 0; trial < 60; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    std::vector<recorded_state> machine = random_machine(random, m, inputs);
    for (recorded_state& state : machine) {
      for (recorded_edge& e : state.edges) e.actions = e.outputs == "00" ? m.Bdd_zero() : e.outputs == "10" ? o0 : o1;
    }
    const std::vector<recorded_state> minimal = minimal_machine(m, machine);
    std::vector<recorded_state> factored = machine;
    for (recorded_state& state : factored) {
      for (recorded_edge& e : state.edges) {
        if (e.condition == m.Bdd_one()) {
          e.factors = {m.Bdd_one()};
          e.condition = bdd();
        }
      }
    }
    expect_same_machine(minimal, minimal_machine(m, factored));
    for (const recorded_state& s : minimal) {
      for (const recorded_edge& e : s.edges)
        EXPECT_EQ(e.target_name, minimal[static_cast<std::size_t>(e.target - 1)].name);
    }
    m.Bdd_safe_point();
  }
}

}  // namespace
