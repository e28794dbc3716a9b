// Per-state decision trees: the variable order, the construction by
// cofactors, the readable and OC5 printing of a tree.
#include "FSM.h"
#include "FSM_sections.h"
#include "FSM_tree_internal.h"
#include "machine_builder.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using fsm_test::build_bdd;

// Variables a, b, c (inputs) and x, y (outputs) at indexes 0 to 4.
class DecisionTreeTest : public ::testing::Test {
 protected:
  DecisionTreeTest() {
    for (const char* name : {"a", "b", "c", "x", "y"}) m.New_var_last(name);
  }
  std::vector<bdd> functions(const std::vector<std::string>& texts) {
    std::vector<bdd> result;
    for (const std::string& t : texts) result.push_back(build_bdd(m, t));
    return result;
  }
  bddpp_manager m;
};

TEST_F(DecisionTreeTest, OrderPutsTheMostUsedVariableFirst) {
  const struct {
    const char* label;
    std::vector<std::string> conditions;
    std::list<long> order;
  } cases[] = {
      {"most used first", {"a.b", "b", "!b.c"}, {1, 0, 2}},
      {"ties go to the lowest index", {"c.a", "!c.!a"}, {0, 2}},
      {"count of conditions, not of products", {"a.b+a.!b.c", "!a.c", "b.c"}, {2, 0, 1}},
      {"constants use no variable", {"1", "0"}, {}},
      {"no condition", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<bdd> conditions = functions(c.conditions);
    EXPECT_EQ(decision_tree_variable_order(&m, static_cast<int>(conditions.size()), m.nb_vars, conditions.data()),
              c.order);
  }
}

struct tree_case {
  const char* label;
  std::vector<std::string> conditions;
  std::vector<int> targets;
  std::vector<std::string> actions;
  std::list<long> order;  // empty: the computed order
  std::string listing;    // decision_tree_put_debug at depth 0
  std::string err;
};

TEST_F(DecisionTreeTest, BuildsOneTestPerUsefulVariable) {
  const std::string overlap =
      "ERREUR DANS 'decision_tree_construction:\n"
      "   BDDS NON DISJONCTIFS !\n"
      "transition (1,3) vis a vis de la transition (1,2)\n\n";
  const std::vector<tree_case> cases = {
      {"b is skipped where a is 0",
       {"a.b", "a.!b", "!a"},
       {2, 1, 3},
       {"0", "x", "0"},
       {},
       "if a then\n(\n  if b then\n  (\n    goto 2\n  )\n  else\n  (\n    emit x goto 1\n  )\n)\n"
       "else\n(\n  goto 3\n)",
       ""},
      {"a variable no condition depends on gets no node",
       {"a", "!a"},
       {2, 1},
       {"0", "0"},
       {1, 2, 0},
       "if a then\n(\n  goto 2\n)\nelse\n(\n  goto 1\n)",
       ""},
      {"a TRUE condition is a single leaf", {"1"}, {3}, {"x.y"}, {}, "emit x, y goto 3", ""},
      {"no transition leads to 0", {}, {}, {}, {}, "goto 0", ""},
      {"overlapping conditions: the later one wins",
       {"a", "1"},
       {2, 3},
       {"0", "0"},
       {},
       "if a then\n(\n  goto 3\n)\nelse\n(\n  goto 3\n)",
       overlap},
  };
  for (const tree_case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<bdd> conditions = functions(c.conditions);
    const std::vector<bdd> actions = functions(c.actions);
    const int n = static_cast<int>(conditions.size());
    const std::list<long> order =
        c.order.empty() ? decision_tree_variable_order(&m, n, m.nb_vars, conditions.data()) : c.order;
    testing::internal::CaptureStderr();
    std::unique_ptr<BTree<FSM_dec_node>> tree(
        decision_tree_construction(1, order, &m, n, m.nb_vars, conditions.data(), c.targets.data(), actions.data()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    BTree_node<FSM_dec_node>* const root = tree->current;
    std::ostringstream os;
    decision_tree_put_debug(os, m, *tree, 0);
    EXPECT_EQ(os.str(), c.listing);
    EXPECT_EQ(tree->current, root);
  }
}

// Conditions that are all products are built into a tree from their
// literals; the tree, its listing and its diagnostics must be those of the
// construction by cofactors. Random products over a, b, c, overlapping or
// not, TRUE among them, in the variable order of the machine or another.
TEST_F(DecisionTreeTest, ProductConditionsGiveTheTreeOfTheCofactors) {
  std::mt19937 draw(20261214);
  const auto pick = [&](unsigned n) { return static_cast<int>(draw() % n); };
  const bdd x = m.Bdd_var_by_index(3);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(testing::Message() << "round " << round);
    const int n = pick(7);
    std::vector<bdd> conditions, actions;
    std::vector<int> targets;
    for (int i = 0; i < n; ++i) {
      bdd cube = m.Bdd_one();
      for (long v = 0; v < 3; ++v) {
        const int literal = pick(3);  // none, positive, negative
        if (literal == 1) cube = m.Bdd_and(cube, m.Bdd_var_by_index(v));
        if (literal == 2) cube = m.Bdd_and(cube, m.Bdd_not(m.Bdd_var_by_index(v)));
      }
      conditions.push_back(cube);
      targets.push_back(1 + pick(4));
      actions.push_back(pick(2) == 0 ? m.Bdd_zero() : x);
    }
    std::list<long> order = decision_tree_variable_order(&m, n, m.nb_vars, conditions.data());
    if (pick(2) == 0) order.reverse();
    const auto listing = [&](bool by_cofactors) {
      testing::internal::CaptureStderr();
      std::unique_ptr<BTree<FSM_dec_node>> tree(
          by_cofactors
              ? fsm_internal::tree_by_cofactors(2, order, &m, n, conditions.data(), targets.data(), actions.data())
              : decision_tree_construction(2, order, &m, n, m.nb_vars, conditions.data(), targets.data(),
                                           actions.data()));
      std::ostringstream os;
      decision_tree_put_debug(os, m, *tree, 0);
      return os.str() + "\n" + testing::internal::GetCapturedStderr();
    };
    EXPECT_EQ(listing(false), listing(true));
  }
}

TEST_F(DecisionTreeTest, DebugListingIndentsByDepthAndSkipsConstantActions) {
  const struct {
    const char* label;
    FSM_dec_node leaf;
    int depth;
    std::string listing;
  } cases[] = {
      {"no actions", FSM_dec_node(&m, -1, 4), 0, "goto 4"},
      {"actions FALSE", FSM_dec_node(&m, -1, 4, m.Bdd_zero()), 1, "  goto 4"},
      {"actions TRUE", FSM_dec_node(&m, -1, 4, m.Bdd_one()), 2, "    goto 4"},
      {"one output", FSM_dec_node(&m, -1, 4, build_bdd(m, "y")), 1, "  emit y goto 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    BTree<FSM_dec_node> tree(c.leaf);
    std::ostringstream os;
    decision_tree_put_debug(os, m, tree, c.depth);
    EXPECT_EQ(os.str(), c.listing);
  }
}

TEST_F(DecisionTreeTest, OC5TreeWritesActionNumbersThroughTheMap) {
  // Conditions on a, actions on x and y; b is tested by a hand-made node
  // whose variable has no signal.
  const std::vector<bdd> conditions = functions({"a", "!a"});
  const std::vector<bdd> actions = functions({"x.y", "0"});
  const int targets[] = {2, 1};
  std::unique_ptr<BTree<FSM_dec_node>> tree(
      decision_tree_construction(1, {0}, &m, 2, m.nb_vars, conditions.data(), targets, actions.data()));
  const std::vector<long> map = {7, 0, 0, 8, 9};
  std::ostringstream os;
  testing::internal::CaptureStderr();
  decision_tree_put_OC5(os, *tree, map);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(os.str(), "7 (8 9 <2>) (<1>)");
  // The inner node has no actions: converting its empty handle is reported.
  EXPECT_NE(err.find("NULL bdd node"), std::string::npos) << err;

  BTree<FSM_dec_node> free_test(FSM_dec_node(&m, 1, 0));
  BTree<FSM_dec_node> leaf(FSM_dec_node(&m, -1, 3, build_bdd(m, "y")));
  free_test.link_right(leaf);
  std::ostringstream short_map;
  testing::internal::CaptureStderr();
  decision_tree_put_OC5(short_map, free_test, {5});
  testing::internal::GetCapturedStderr();
  // Entries beyond the map read as 0; the missing left branch stays empty.
  EXPECT_EQ(short_map.str(), "0 (0 <3>) ()");
}

TEST_F(DecisionTreeTest, NodeCopiesTakeActionsOnlyWithAManager) {
  const bdd x = build_bdd(m, "x");
  const FSM_dec_node with(&m, -1, 2, x);
  const FSM_dec_node without(nullptr, -1, 2, x);
  EXPECT_EQ(FSM_dec_node(with).actions, x);
  EXPECT_EQ(FSM_dec_node(without).actions, bdd());
  FSM_dec_node target(&m, 3, 0, x);
  target = without;
  EXPECT_EQ(target.manager, nullptr);
  EXPECT_EQ(target.var_index, -1);
  EXPECT_EQ(target.next_state, 2);
  EXPECT_EQ(target.actions, bdd());
}

TEST(MachineTrees, StateZeroIsASingleLeafToZero) {
  const auto built = fsm_test::build_machine(fsm_test::golden_machines()[0]);
  const BTree<FSM_dec_node>* zero = built.fsm->get_decision_tree_state(0);
  ASSERT_NE(zero, nullptr);
  EXPECT_TRUE(zero->is_leaf());
  EXPECT_EQ(zero->item_value().var_index, -1);
  EXPECT_EQ(zero->item_value().next_state, 0);
  EXPECT_EQ(zero->item_value().actions, bdd());
  EXPECT_EQ(zero->item_value().manager, built.manager.get());
}

}  // namespace
