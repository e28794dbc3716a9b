// The explicit machine: list utilities, inputs, transitions, the machine's
// counts and its accessors with their messages.
#include "FSM.h"
#include "machine_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fsm_test::build_bdd;

template <class T>
std::string text_of(const T& value) {
  std::ostringstream os;
  os << value;
  return os.str();
}

TEST(ListUtilities, KeepTheOrder) {
  const std::list<int> list = {3, 1, 2};
  EXPECT_EQ(array_convert(list), (std::vector<int>{3, 1, 2}));
  EXPECT_EQ(car(list), 3);
  EXPECT_EQ(cdr(list), (std::list<int>{1, 2}));
  EXPECT_EQ(cdr(std::list<int>{7}), std::list<int>{});
  EXPECT_EQ(cdr(std::list<int>{}), std::list<int>{});
  EXPECT_TRUE(array_convert(std::list<std::string>{}).empty());
}

TEST(FSMInput, ComparesAndPrintsKindAndName) {
  const FSM_input e(pure_input, "e");
  EXPECT_EQ(e, FSM_input(pure_input, "e"));
  EXPECT_NE(e, FSM_input(bool_input, "e"));
  EXPECT_NE(e, FSM_input(pure_input, "E"));
  EXPECT_EQ(e.my_name(), "e");
  EXPECT_EQ(e.my_type(), pure_input);
  const struct {
    FSM_type_input type;
    const char* text;
  } cases[] = {{undefined_input, "(undefined,e)"},
               {pure_input, "(pure,e)"},
               {bool_input, "(bool,e)"},
               {integer_input, "(integer,e)"},
               {static_cast<FSM_type_input>(7), "(,e)"}};
  for (const auto& c : cases) EXPECT_EQ(text_of(FSM_input(c.type, "e")), c.text);
}

// A manager with inputs a, b and outputs x, y, z at indexes 0 to 4.
class TransitionTest : public ::testing::Test {
 protected:
  TransitionTest() {
    for (const char* name : {"a", "b", "x", "y", "z"}) m.New_var_last(name);
  }
  bdd f(const std::string& text) { return build_bdd(m, text); }
  bddpp_manager m;
  bddpp_manager other;
};

TEST_F(TransitionTest, KeepsOnlyHandlesOfItsManager) {
  other.New_var_last("a");
  const bdd foreign = build_bdd(other, "a");
  struct {
    const char* label;
    FSM_transition t;
    bool condition_kept;
    bool actions_kept;
  } cases[] = {
      {"both valid", FSM_transition(&m, 1, 2, f("a"), f("x")), true, true},
      {"empty condition", FSM_transition(&m, 1, 2, bdd(), f("x")), false, true},
      {"actions of another manager", FSM_transition(&m, 1, 2, f("a"), foreign), true, false},
      {"no manager", FSM_transition(nullptr, 1, 2, f("a"), f("x")), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    for (const FSM_transition& t : {c.t, FSM_transition(c.t)}) {
      EXPECT_EQ(t.get_expression_trans() == f("a"), c.condition_kept);
      EXPECT_EQ(t.get_expression_trans() == bdd(), !c.condition_kept);
      EXPECT_EQ(t.get_actions() == bdd(), !c.actions_kept);
    }
    FSM_transition assigned(&m, 5, 6, f("b"), f("y"));
    assigned = c.t;
    EXPECT_EQ(assigned.get_pre_state(), 1);
    EXPECT_EQ(assigned.get_post_state(), 2);
    EXPECT_EQ(assigned.get_expression_trans() == bdd(), !c.condition_kept);
    EXPECT_EQ(assigned.get_actions() == bdd(), !c.actions_kept);
  }
}

TEST_F(TransitionTest, EqualWhenNumbersMatchAndFunctionsAreEquivalent) {
  // a.b and b.a, x.y and y.x are built separately.
  const FSM_transition t(&m, 1, 2, f("a.b"), f("x.y"));
  struct {
    const char* label;
    FSM_transition other;
    bool equal;
  } cases[] = {
      {"equivalent functions", FSM_transition(&m, 1, 2, f("b.a"), f("y.x")), true},
      {"same condition written otherwise", FSM_transition(&m, 1, 2, f("a.b+a.b.x"), f("x.y")), true},
      {"other source", FSM_transition(&m, 2, 2, f("a.b"), f("x.y")), false},
      {"other target", FSM_transition(&m, 1, 3, f("a.b"), f("x.y")), false},
      {"other condition", FSM_transition(&m, 1, 2, f("a"), f("x.y")), false},
      {"other actions", FSM_transition(&m, 1, 2, f("a.b"), f("x")), false},
      {"empty condition", FSM_transition(&m, 1, 2, bdd(), f("x.y")), false},
      {"no manager", FSM_transition(nullptr, 1, 2, bdd(), bdd()), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(t == c.other, c.equal);
    EXPECT_EQ(t != c.other, !c.equal);
  }
  const FSM_transition bare(nullptr, 1, 2, bdd(), bdd());
  EXPECT_EQ(bare, FSM_transition(nullptr, 1, 2, f("a"), f("x")));
  EXPECT_NE(bare, FSM_transition(nullptr, 1, 3, bdd(), bdd()));
  EXPECT_NE(bare, t);
  EXPECT_EQ(FSM_transition(&m, 1, 2, bdd(), bdd()), FSM_transition(&m, 1, 2, bdd(), bdd()));
}

TEST_F(TransitionTest, PrintsNumbersAndSumsOfProducts) {
  EXPECT_EQ(text_of(FSM_transition(&m, 1, 2, f("a.!b+!a.b"), f("x.z"))), "(1,2,a.!b+!a.b,x.z)");
  EXPECT_EQ(text_of(FSM_transition(&m, 3, 1, f("1"), f("0"))), "(3,1,1,0)");
  EXPECT_EQ(text_of(FSM_transition(nullptr, 4, 5, f("a"), f("x"))), "(4,5,,)");
}

TEST_F(TransitionTest, ListsTheEmittedOutputs) {
  const std::string names[] = {"x", "y", "z", "a", "unknown"};
  struct {
    const char* label;
    FSM_transition t;
    int n;
    std::list<long> expected;
  } cases[] = {
      {"two outputs", FSM_transition(&m, 1, 2, f("1"), f("x.z")), 3, {0, 2}},
      {"only the first n names count", FSM_transition(&m, 1, 2, f("1"), f("x.z")), 2, {0}},
      {"no output", FSM_transition(&m, 1, 2, f("1"), f("0")), 5, {}},
      {"n = 0", FSM_transition(&m, 1, 2, f("1"), f("x")), 0, {}},
      {"no manager", FSM_transition(nullptr, 1, 2, f("1"), f("x")), 3, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(c.t.get_ident_actions_list(c.n, names), c.expected);
  }
}

TEST(FSMStates, CountHighestNumberPlusOne) {
  bddpp_manager m;
  const bdd one = m.Bdd_one();
  struct {
    const char* label;
    std::list<FSM_transition> transitions;
    int states;
  } cases[] = {
      {"no transition", {}, 0},
      {"toggle", {{&m, 1, 2, one, one}, {&m, 2, 1, one, one}}, 3},
      {"highest number is a source", {{&m, 3, 1, one, one}}, 4},
      {"negative numbers are not states", {{&m, -4, -2, one, one}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const FSM machine(&m, "m", 1, 0, {}, {}, c.transitions);
    EXPECT_EQ(machine.get_states_number(), c.states);
    EXPECT_EQ(static_cast<int>(machine.decision_trees.size()), c.states);
    EXPECT_EQ(machine.transitions_number, static_cast<int>(c.transitions.size()));
  }
}

TEST(FSMAccess, OutOfRangeGivesNeutralValueAndMessage) {
  const auto built = fsm_test::build_machine(fsm_test::golden_machines()[0]);
  const FSM& toggle = *built.fsm;
  const FSM empty(nullptr, "empty", 1, 0, {}, {}, {});
  const std::string action_err = "ERREUR D'ACCES DANS 'get_action'\n";
  const std::string input_err = "ERREUR D'ACCES DANS 'get_inputs'\n";
  const std::string tree_err = "ERREUR D'ACCES DANS 'FSM::get_decision_tree_state()'\n";
  const std::string tree0 = std::to_string(reinterpret_cast<std::uintptr_t>(toggle.decision_trees[0].get()));
  const auto tree_text = [](const BTree<FSM_dec_node>* t) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(t));
  };
  const struct {
    const char* label;
    std::function<std::string()> call;
    std::string result;
    std::string err;
  } cases[] = {
      {"action 0", [&] { return toggle.get_action(0); }, "o", ""},
      {"action -1", [&] { return toggle.get_action(-1); }, "?", action_err},
      {"action past the end", [&] { return toggle.get_action(1); }, "?", action_err},
      {"input 0", [&] { return toggle.get_input(0); }, "e", ""},
      {"input -1", [&] { return toggle.get_input(-1); }, "?", input_err},
      {"input past the end", [&] { return toggle.get_input(toggle.inputs_number); }, "?", input_err},
      {"tree 2", [&] { return tree_text(toggle.get_decision_tree_state(2)); },
       tree_text(toggle.decision_trees[2].get()), ""},
      {"tree -1", [&] { return tree_text(toggle.get_decision_tree_state(-1)); }, tree0, tree_err},
      {"tree past the end", [&] { return tree_text(toggle.get_decision_tree_state(3)); }, tree0, tree_err},
      {"tree of a machine without states", [&] { return tree_text(empty.get_decision_tree_state(0)); },
       tree_text(nullptr), tree_err},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    testing::internal::CaptureStderr();
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
  }
  EXPECT_EQ(toggle.get_initial_state(), 1);
  EXPECT_EQ(toggle.get_final_state(), 0);
  EXPECT_EQ(toggle.get_actions_number(), 1);
  EXPECT_EQ(toggle.get_inputs_number(), 1);
}

TEST(FSMConstruction, CopiesListsAndConditionsInOrder) {
  const auto built = fsm_test::build_machine(fsm_test::golden_machines()[0]);
  const FSM& m = *built.fsm;
  EXPECT_EQ(m.name, "toggle");
  EXPECT_EQ(m.vars_number, 4);
  ASSERT_EQ(m.transitions_number, 4);
  ASSERT_EQ(m.conditions.size(), 4u);
  const int expected[][2] = {{1, 2}, {1, 1}, {2, 2}, {2, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(m.transitions[i].pre_state, expected[i][0]);
    EXPECT_EQ(m.transitions[i].post_state, expected[i][1]);
    EXPECT_EQ(m.conditions[i], m.transitions[i].expression_trans);
  }
  EXPECT_EQ(m.conditions[0], built.manager->Bdd_var_by_name("e"));
  EXPECT_EQ(m.inputs, (std::vector<FSM_input>{FSM_input(pure_input, "e")}));
  EXPECT_EQ(m.actions, std::vector<std::string>{"o"});
}

}  // namespace
