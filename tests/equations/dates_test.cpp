// Dates of equations and the two evaluation orders: worked examples, random
// networks against the recursive reference, and very long chains.
#include "Bddexpression.h"
#include "reference_dates.h"
#include "wood_support.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <string>
#include <vector>

using wood_test::declare;
using wood_test::define;
using wood_test::equation;
using wood_test::slot;

namespace {

std::list<int> slots_of(const Bddexpressionwood& wood, const std::vector<std::string>& names) {
  std::list<int> slots;
  for (const std::string& name : names) slots.push_back(slot(wood, name));
  return slots;
}

TEST(Dates, WoodWithoutEquationsStaysUndated) {
  Bddexpressionwood empty;
  EXPECT_EQ(empty.compute_dates(), 0);
  Bddexpressionwood inputs;
  declare(inputs, {"x", "y"});
  EXPECT_EQ(inputs.compute_dates(), 0);
  for (Bddexpressionwood* wood : {&empty, &inputs}) {
    EXPECT_TRUE(wood->earliest_sort().empty());
    EXPECT_TRUE(wood->latest_sort().empty());
    EXPECT_TRUE(wood->loop_detection().empty());
  }
}

TEST(Dates, SingleEquationReadingTwoInputs) {
  Bddexpressionwood wood;
  const auto v = declare(wood, {"x", "y", "o"});
  define(wood, "o", wood.manager->Bdd_and(v[0], v[1]));
  EXPECT_EQ(wood.compute_dates(), 2);
  EXPECT_EQ(equation(wood, "o")->early_date, 1);
  EXPECT_EQ(equation(wood, "o")->getLateDate(), 0);
  EXPECT_EQ(wood.late_dates[0], 1);
  EXPECT_EQ(wood.late_dates[1], 1);
  EXPECT_EQ(wood.earliest_sort(), std::list<int>{2});
  EXPECT_EQ(wood.latest_sort(), std::list<int>{2});
}

TEST(Dates, ChainGetsIncreasingEarlyAndDecreasingLateDates) {
  Bddexpressionwood wood;
  const auto v = declare(wood, {"x", "a", "b", "c"});
  bddpp_manager& m = *wood.manager;
  define(wood, "a", m.Bdd_not(v[0]));
  define(wood, "b", v[1]);
  define(wood, "c", m.Bdd_not(v[2]));
  EXPECT_EQ(wood.compute_dates(), 4);
  EXPECT_EQ(wood.Nb_level(), 4);
  const struct {
    const char* name;
    int early;
    int late;
  } expected[] = {{"a", 1, 2}, {"b", 2, 1}, {"c", 3, 0}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(equation(wood, e.name)->early_date, e.early);
    EXPECT_EQ(equation(wood, e.name)->getLateDate(), e.late);
  }
  EXPECT_EQ(wood.late_dates[0], 3);
  EXPECT_EQ(wood.earliest_sort(), slots_of(wood, {"a", "b", "c"}));
  EXPECT_EQ(wood.latest_sort(), slots_of(wood, {"a", "b", "c"}));
  EXPECT_TRUE(wood.loop_detection().empty());

  // Dated once, the wood keeps its dates.
  equation(wood, "b")->early_date = 9;
  EXPECT_EQ(wood.compute_dates(), 4);
  EXPECT_EQ(equation(wood, "b")->early_date, 9);
}

TEST(Dates, ConstantsComeFirstInEarlyOrderAndLastInLateOrderTiesBySlot) {
  Bddexpressionwood wood;
  const auto v = declare(wood, {"x", "p", "k", "q", "r"});
  bddpp_manager& m = *wood.manager;
  define(wood, "r", m.Bdd_not(v[1]));
  define(wood, "q", v[0]);
  define(wood, "p", v[0]);
  define(wood, "k", m.Bdd_one());
  EXPECT_EQ(wood.compute_dates(), 3);
  EXPECT_EQ(equation(wood, "k")->early_date, 0);
  EXPECT_EQ(equation(wood, "k")->getLateDate(), 0);
  EXPECT_EQ(wood.earliest_sort(), slots_of(wood, {"k", "p", "q", "r"}));
  EXPECT_EQ(wood.latest_sort(), slots_of(wood, {"p", "k", "q", "r"}));
}

TEST(Dates, LoneConstantEquationMakesOneLevel) {
  Bddexpressionwood wood;
  declare(wood, {"k"});
  define(wood, "k", wood.manager->Bdd_zero());
  EXPECT_EQ(wood.compute_dates(), 1);
  EXPECT_EQ(wood.earliest_sort(), std::list<int>{0});
  EXPECT_EQ(wood.latest_sort(), std::list<int>{0});
}

TEST(Dates, TwoEquationsReadingEachOtherAreCutOffAndReported) {
  Bddexpressionwood wood;
  const auto v = declare(wood, {"a", "b"});
  bddpp_manager& m = *wood.manager;
  define(wood, "a", m.Bdd_not(v[1]));
  define(wood, "b", v[0]);
  EXPECT_EQ(wood.compute_dates(), 5);
  EXPECT_EQ(equation(wood, "a")->early_date, 4);
  EXPECT_EQ(equation(wood, "b")->early_date, 3);
  EXPECT_EQ(wood.late_dates[0], 2);
  EXPECT_EQ(wood.late_dates[1], 1);
  EXPECT_EQ(wood.loop_detection(), (std::list<int>{0, 1}));
}

TEST(Dates, EquationsDownstreamOfACycleAreReportedWithIt) {
  Bddexpressionwood wood;
  const auto v = declare(wood, {"x", "a", "b", "d", "e", "f"});
  bddpp_manager& m = *wood.manager;
  define(wood, "a", m.Bdd_and(v[0], v[2]));
  define(wood, "b", m.Bdd_not(v[1]));
  define(wood, "d", v[2]);
  define(wood, "e", m.Bdd_not(v[0]));  // beside the cycle
  define(wood, "f", v[3]);
  const auto expected = wood_test::reference_dates(wood);
  EXPECT_EQ(wood.compute_dates(), expected.result);
  EXPECT_GT(wood.Nb_level(), wood.Nb_bdd_vars());
  const std::list<int> loops = wood.loop_detection();
  EXPECT_EQ(loops, expected.loops);
  EXPECT_EQ(loops, slots_of(wood, {"a", "b", "d", "f"}));
}

TEST(Dates, ReaderBeyondTheSlotsInUseIsReportedAndSkipped) {
  for (const bool cycle : {false, true}) {
    SCOPED_TRACE(cycle ? "with a cycle" : "without a cycle");
    Bddexpressionwood wood;
    const auto v = declare(wood, {"x", "a", "b"});
    define(wood, "a", v[cycle ? 1 : 0]);
    define(wood, "b", v[1]);
    ASSERT_GT(wood.capacity, 3);
    wood.reverse_dependances[0].insert(3);
    const auto expected = wood_test::reference_dates(wood);
    testing::internal::CaptureStderr();
    EXPECT_EQ(wood.compute_dates(), expected.result);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "ERREUR dans compute_date(): nombre de variables trop grand :3>= 3\n");
    EXPECT_EQ(equation(wood, "b")->early_date, expected.early[2]);
  }
}

// Dates, orders and cycle report of `wood` against the recursive reference.
void expect_reference_dates(Bddexpressionwood& wood) {
  const auto expected = wood_test::reference_dates(wood);
  EXPECT_EQ(wood.compute_dates(), expected.result);
  EXPECT_EQ(wood.nb_level, expected.nb_level);
  for (int x = 0; x < wood.nb_bdd_vars; ++x) {
    SCOPED_TRACE(x);
    if (wood.exp_table[x] != nullptr) {
      EXPECT_EQ(wood.exp_table[x]->early_date, expected.early[x]);
    }
    EXPECT_EQ(wood.late_dates[x], expected.late[x]);
  }
  EXPECT_EQ(wood.earliest_sort(), expected.earliest);
  EXPECT_EQ(wood.latest_sort(), expected.latest);
  EXPECT_EQ(wood.loop_detection(), expected.loops);
}

TEST(Dates, RandomNetworksAreDatedAsTheRecursiveRulesDate) {
  enum class family { acyclic, cyclic, predated, stale_readers };
  const struct {
    family kind;
    const char* label;
  } families[] = {
      {family::acyclic, "acyclic"},
      {family::cyclic, "with cycles"},
      {family::predated, "acyclic, equations already carrying early dates"},
      {family::stale_readers, "acyclic, reverse sets naming empty slots"},
  };
  std::mt19937 random(20240611);
  for (const auto& f : families) {
    SCOPED_TRACE(f.label);
    for (int round = 0; round < 300; ++round) {
      SCOPED_TRACE(round);
      const auto shape = wood_test::random_shape(random, 12, f.kind != family::cyclic);
      Bddexpressionwood wood;
      wood_test::build(wood, shape, random);
      const int n = wood.nb_bdd_vars;
      std::uniform_int_distribution<int> any_slot(0, n - 1);
      if (f.kind == family::predated) {
        for (const int x : wood.exp_indices) {
          wood.exp_table[x]->early_date = std::uniform_int_distribution<int>(0, 3)(random);
        }
        wood.nb_level = 0;
      }
      if (f.kind == family::stale_readers) {
        for (int k = 0; k < 3; ++k) {
          const int empty = any_slot(random);
          if (wood.exp_table[empty] == nullptr) wood.reverse_dependances[any_slot(random)].insert(empty);
        }
      }
      expect_reference_dates(wood);
      if (HasFailure()) return;
    }
  }
}

TEST(Dates, StepByStepPropagationsFollowTheRecursiveOrderOnCycles) {
  // The same networks dated through the public propagations on a wood whose
  // equations already carry dates, which rules out the topological road.
  std::mt19937 random(777);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const auto shape = wood_test::random_shape(random, 10, false);
    Bddexpressionwood wood;
    wood_test::build(wood, shape, random);
    if (wood.exp_indices.empty()) continue;
    wood.exp_table[*wood.exp_indices.begin()]->early_date = 1;
    wood.nb_level = 0;
    expect_reference_dates(wood);
    if (HasFailure()) return;
  }
}

TEST(Dates, LongChainsAreDatedInEitherSlotOrder) {
  constexpr int length = 200000;
  for (const bool ascending : {true, false}) {
    SCOPED_TRACE(ascending ? "each equation reads the slot before" : "each reads the slot after");
    Bddexpressionwood wood;
    std::vector<bdd> v;
    v.reserve(length + 1);
    for (int k = 0; k <= length; ++k) v.push_back(wood.New_var_last("n" + std::to_string(k)));
    // Position p of the chain: p = 0 is the input, p = length the last equation.
    const auto at = [&](int p) { return ascending ? p : length - p; };
    for (int p = 1; p <= length; ++p) {
      new Bddexpression("n", &wood, v[at(p)], v[at(p - 1)], 0, 0);
    }
    EXPECT_EQ(wood.compute_dates(), length + 1);
    int wrong = 0;
    for (int p = 1; p <= length; ++p) {
      wrong += wood.exp_table[at(p)]->early_date != p || wood.late_dates[at(p)] != length - p;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wood.late_dates[at(0)], length);
    EXPECT_TRUE(wood.loop_detection().empty());
    const std::list<int> order = wood.earliest_sort();
    ASSERT_EQ(order.size(), static_cast<std::size_t>(length));
    EXPECT_EQ(order.front(), at(1));
    EXPECT_EQ(order.back(), at(length));
  }
}

TEST(Dates, LongChainClosedIntoACycleIsCutOffWithoutRunningOutOfStack) {
  constexpr int length = 100000;
  Bddexpressionwood wood;
  std::vector<bdd> v;
  for (int k = 0; k < length; ++k) v.push_back(wood.New_var_last("n" + std::to_string(k)));
  for (int k = 0; k < length; ++k) {
    new Bddexpression("n", &wood, v[k], v[(k + length - 1) % length], 0, 0);
  }
  EXPECT_EQ(wood.compute_dates(), 2 * length + 1);
  EXPECT_EQ(wood.loop_detection().size(), static_cast<std::size_t>(length));
}

}  // namespace
