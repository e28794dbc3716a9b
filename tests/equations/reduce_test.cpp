// Simplification under a context, constant propagation and the all-constant
// test.
#include "Bddexpression.h"
#include "wood_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using wood_test::declare;
using wood_test::define;
using wood_test::equation;
using wood_test::expect_exact_structure;
using wood_test::slot;
using wood_test::var;

namespace {

TEST(Reduce, ConstantsNobodyReadsStay) {
  Bddexpressionwood wood;
  declare(wood, {"k", "z"});
  define(wood, "k", wood.manager->Bdd_one());
  define(wood, "z", wood.manager->Bdd_zero());
  EXPECT_EQ(wood.global_tautology(), 1);
  EXPECT_EQ(wood.exp_number(), 2);
}

TEST(Reduce, EmptyWoodIsAllConstant) {
  Bddexpressionwood wood;
  declare(wood, {"x"});
  EXPECT_EQ(wood.global_tautology(), 1);
}

TEST(Reduce, ConstantIsSubstitutedIntoItsReaderAndRemoved) {
  // a = x.b and b = true; x is a free input, or a state variable set to 1.
  const struct {
    const char* label;
    bool state_set;
    bool a_constant;
  } cases[] = {{"x an input", false, false}, {"x a state variable at 1", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Bddexpressionwood wood;
    const auto v = declare(wood, {"x", "a", "b"});
    bddpp_manager& m = *wood.manager;
    define(wood, "a", m.Bdd_and(v[0], v[2]));
    define(wood, "b", m.Bdd_one());
    if (c.state_set) {
      wood.reduce_expressions(v[0]);
    } else {
      wood.constants_propagation();
    }
    EXPECT_EQ(equation(wood, "b"), nullptr);
    EXPECT_EQ(wood.exp_indices, std::set<int>{1});
    EXPECT_EQ(equation(wood, "a")->right_member, c.a_constant ? m.Bdd_one() : v[0]);
    expect_exact_structure(wood);
    EXPECT_EQ(wood.global_tautology(), c.a_constant ? 1 : 0);
  }
}

TEST(Reduce, ConstantsTravelAlongChainsWhateverTheSlotOrder) {
  // b = true, c = b, d = !c, o = d.y: b, c and d go, o becomes false and stays.
  const struct {
    const char* label;
    std::vector<std::string> order;
  } cases[] = {
      {"chain in slot order", {"y", "b", "c", "d", "o"}},
      {"chain against slot order", {"o", "d", "c", "b", "y"}},
      {"mixed", {"c", "o", "y", "b", "d"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Bddexpressionwood wood;
    declare(wood, c.order);
    bddpp_manager& m = *wood.manager;
    define(wood, "b", m.Bdd_one());
    define(wood, "c", var(wood, "b"));
    define(wood, "d", m.Bdd_not(var(wood, "c")));
    define(wood, "o", m.Bdd_and(var(wood, "d"), var(wood, "y")));
    wood.constants_propagation();
    EXPECT_EQ(wood.exp_indices, std::set<int>{slot(wood, "o")});
    EXPECT_EQ(equation(wood, "o")->right_member, m.Bdd_zero());
    expect_exact_structure(wood);
    EXPECT_EQ(wood.global_tautology(), 1);
  }
}

TEST(Reduce, KeptUserTypeSurvivesWhileItsReadersAreRewritten) {
  Bddexpressionwood wood;
  const auto v = declare(wood, {"y", "b", "c", "o"});
  bddpp_manager& m = *wood.manager;
  define(wood, "b", m.Bdd_one())->setUserType(5);
  define(wood, "c", m.Bdd_not(v[1]))->setUserType(1);
  define(wood, "o", m.Bdd_or(v[2], v[0]));
  std::list<int> kept{5};
  wood.constants_propagation(kept);
  ASSERT_NE(equation(wood, "b"), nullptr);
  EXPECT_EQ(equation(wood, "b")->right_member, m.Bdd_one());
  EXPECT_EQ(equation(wood, "c"), nullptr);
  EXPECT_EQ(equation(wood, "o")->right_member, v[0]);
  EXPECT_TRUE(wood.reverse_dependances[1].empty());
  expect_exact_structure(wood);
}

TEST(Reduce, ContextSharingNoVariableLeavesTheEquationAlone) {
  Bddexpressionwood wood;
  const auto v = declare(wood, {"x", "y", "s", "a", "t"});
  bddpp_manager& m = *wood.manager;
  const bdd right = m.Bdd_or(v[0], m.Bdd_not(v[1]));
  define(wood, "a", right);
  define(wood, "t", m.Bdd_and(v[2], v[3]));
  wood.reduce_expressions(m.Bdd_not(v[2]));
  EXPECT_EQ(equation(wood, "a")->right_member, right);
  EXPECT_EQ(wood.reverse_dependances[0], std::set<int>{3});
  EXPECT_EQ(wood.reverse_dependances[1], std::set<int>{3});
  EXPECT_EQ(equation(wood, "t")->right_member, m.Bdd_zero());
  expect_exact_structure(wood);
}

TEST(Reduce, ReverseSetsFollowTheVariablesAReductionDrops) {
  Bddexpressionwood wood;
  const auto v = declare(wood, {"s", "x", "y", "a", "b"});
  bddpp_manager& m = *wood.manager;
  // a = s ? x : y reads s, x and y; under s it reads x only.
  define(wood, "a", m.Bdd_ite(v[0], v[1], v[2]));
  define(wood, "b", m.Bdd_xor(v[3], v[2]));
  wood.reduce_expressions(v[0]);
  EXPECT_EQ(equation(wood, "a")->right_member, v[1]);
  EXPECT_EQ(wood.reverse_dependances[1], std::set<int>{3});
  EXPECT_EQ(wood.reverse_dependances[2], std::set<int>{4});
  EXPECT_TRUE(wood.reverse_dependances[0].empty());
  expect_exact_structure(wood);
}

// Constant propagation exactly as its passes are stated: ascending passes
// over the registered slots until one changes nothing.
void reference_propagation(Bddexpressionwood& wood, const std::list<int>& kept) {
  bddpp_manager& m = *wood.manager;
  std::vector<int> removed;
  bool changed = !wood.exp_indices.empty();
  while (changed) {
    changed = false;
    for (const int x : wood.exp_indices) {
      Bddexpression* e = wood.exp_table[x].get();
      if (e == nullptr || wood.reverse_dependances[x].empty() || e->abstraction != 0) continue;
      bdd literal;
      if (m.Bdd_is_one_tautologic(e->right_member)) {
        literal = m.Bdd_var_by_index(x);
      } else if (m.Bdd_is_zero_tautologic(e->right_member)) {
        literal = m.Bdd_not(m.Bdd_var_by_index(x));
      } else {
        continue;
      }
      for (const int u : wood.reverse_dependances[x]) {
        Bddexpression* reader = wood.exp_table[u].get();
        if (reader == nullptr || reader->abstraction != 0) continue;
        reader->right_member = m.Bdd_reduce(reader->right_member, literal);
        reader->internal_build_dependances();
      }
      changed = true;
      if (std::find(kept.begin(), kept.end(), e->user_type) == kept.end()) {
        wood.exp_table[x].reset();  // destroys e
        removed.push_back(x);
      }
      wood.reverse_dependances[x].clear();
    }
  }
  for (const int x : removed) wood.exp_indices.erase(x);
  wood.internal_global_build_dependances();
}

TEST(Reduce, RandomNetworksPropagateAsTheAscendingPassesDo) {
  std::mt19937 random(4242);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE(round);
    const auto shape = wood_test::random_shape(random, 12, round % 2 == 0);
    Bddexpressionwood source;
    wood_test::build(source, shape, random);
    for (const int x : source.exp_indices) {
      source.exp_table[x]->setUserType(std::uniform_int_distribution<int>(0, 3)(random));
    }
    const std::list<int> kept{std::uniform_int_distribution<int>(0, 4)(random)};
    Bddexpressionwood expected(source, Bddexpressionwood::same_manager);
    Bddexpressionwood actual(source, Bddexpressionwood::same_manager);

    reference_propagation(expected, kept);
    std::list<int> kept_copy = kept;
    actual.constants_propagation(kept_copy);
    EXPECT_EQ(actual.exp_indices, expected.exp_indices);
    for (const int x : expected.exp_indices) {
      EXPECT_EQ(actual.exp_table[x]->right_member, expected.exp_table[x]->right_member) << x;
    }
    expect_exact_structure(actual);
    if (HasFailure()) return;
  }
}

}  // namespace
