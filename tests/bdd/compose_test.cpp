// Operations on several functions at once: composition by a vector of
// substitutes and restriction by a leading state, both held against a
// reference read from truth tables, and the partition of the space by the
// values of a list of functions, checked block by block.
#include "bdd_checks.h"
#include "bddpp.h"
#include "bddpp_compose.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr int nb_vars = 6;

struct six_vars {
  bddpp_manager m;
  six_vars() {
    for (int i = 0; i < nb_vars; ++i) m.New_var_last("x" + std::to_string(i));
  }
  bdd random_function(std::mt19937& random) {
    return from_truth_table(m, (std::uint64_t{random()} << 32 | random()) & table_mask(nb_vars), nb_vars);
  }
};

// The value of f at `point` (bit i: variable i).
int value_at(bddpp_manager& m, const bdd& f, std::uint64_t point) {
  std::vector<int> v(static_cast<std::size_t>(m.nb_vars), 0);
  for (int i = 0; i < nb_vars; ++i) v[static_cast<std::size_t>(i)] = static_cast<int>((point >> i) & 1);
  return m.Bdd_eval_for_literal(f, v.data());
}

TEST(Compose, ReplacesEachSubstitutedVariableByItsFunctionAtOnce) {
  six_vars s;
  std::mt19937 random(7);
  for (int trial = 0; trial < 200; ++trial) {
    bdd_composer composer(s.m);
    std::vector<bdd> substitute(nb_vars);
    for (int i = 0; i < nb_vars; ++i) {
      if (random() % 2 == 0) continue;
      // Constants too: they drop the variable.
      const int kind = static_cast<int>(random() % 5);
      substitute[static_cast<std::size_t>(i)] = kind == 0   ? s.m.Bdd_one()
                                                : kind == 1 ? s.m.Bdd_zero()
                                                            : s.random_function(random);
      composer.substitute(i, substitute[static_cast<std::size_t>(i)]);
    }
    const bdd f = s.random_function(random);
    const bdd composed = composer.compose(f);
    const bdd composed_not = composer.compose(s.m.Bdd_not(f));
    EXPECT_EQ(composed_not, s.m.Bdd_not(composed));
    for (std::uint64_t point = 0; point < (std::uint64_t{1} << nb_vars); ++point) {
      std::uint64_t replaced = point;
      for (int i = 0; i < nb_vars; ++i) {
        const bdd& g = substitute[static_cast<std::size_t>(i)];
        if (g.node() == nullptr) continue;
        replaced = (replaced & ~(std::uint64_t{1} << i)) | (std::uint64_t(value_at(s.m, g, point)) << i);
      }
      ASSERT_EQ(value_at(s.m, composed, point), value_at(s.m, f, replaced)) << "trial " << trial;
    }
  }
  EXPECT_TRUE(store_is_sound(s.m));
}

TEST(Compose, LeavesFunctionsWithoutSubstitutesAlone) {
  six_vars s;
  bdd_composer composer(s.m);
  std::mt19937 random(11);
  const bdd f = s.random_function(random);
  EXPECT_EQ(composer.compose(f), f);
  EXPECT_EQ(composer.compose(s.m.Bdd_one()), s.m.Bdd_one());
  EXPECT_EQ(composer.compose(bdd()), bdd());
}

// A bound on the store stops a composition in the middle: it and every
// later one give a null handle, the store stays sound and what the stopped
// one made goes at the next collection. A bound it does not reach changes
// nothing.
TEST(Compose, StopsAtTheBoundOnTheStore) {
  six_vars s;
  std::mt19937 random(5);
  int stopped = 0;
  for (int trial = 0; trial < 50; ++trial) {
    std::vector<bdd> substitute;
    for (int i = 0; i < nb_vars; ++i) substitute.push_back(s.random_function(random));
    const bdd f = s.random_function(random);
    bdd unbounded;
    {
      bdd_composer composer(s.m);
      for (int i = 0; i < nb_vars; ++i) composer.substitute(i, substitute[static_cast<std::size_t>(i)]);
      unbounded = composer.compose(f);
    }
    s.m.Bdd_collect_garbage();
    const std::size_t before = s.m.unique_table.size();
    for (const std::size_t room : {std::size_t{0}, std::size_t{1} << 20}) {
      SCOPED_TRACE("trial " + std::to_string(trial) + ", room " + std::to_string(room));
      bdd_composer composer(s.m);
      composer.stop_above(before + room);
      for (int i = 0; i < nb_vars; ++i) composer.substitute(i, substitute[static_cast<std::size_t>(i)]);
      const bdd composed = composer.compose(f);
      if (room == 0) {
        // Every node of the result is there already, or it stops.
        EXPECT_TRUE(composer.stopped() ? composed.node() == nullptr : composed == unbounded);
        if (composer.stopped()) {
          ++stopped;
          EXPECT_EQ(composer.compose(s.m.Bdd_one()).node(), nullptr);
        }
      } else {
        EXPECT_FALSE(composer.stopped());
        EXPECT_EQ(composed, unbounded);
      }
      EXPECT_EQ(s.m.stop_at_nodes, 0u);
    }
    EXPECT_TRUE(store_is_sound(s.m));
    s.m.Bdd_collect_garbage();
    EXPECT_EQ(s.m.unique_table.size(), before);
    // Operations go on as before once a composition stopped.
    EXPECT_EQ(s.m.Bdd_and(f, s.m.Bdd_not(f)), s.m.Bdd_zero());
  }
  EXPECT_GT(stopped, 25);
}

TEST(RestrictLeading, EqualsTheRestrictionByTheStateCube) {
  six_vars s;
  std::mt19937 random(3);
  constexpr long leading = 3;
  for (int trial = 0; trial < 300; ++trial) {
    const bdd f = s.random_function(random);
    std::vector<int> values(nb_vars, 2);
    bdd cube = s.m.Bdd_one();
    for (long i = 0; i < leading; ++i) {
      values[static_cast<std::size_t>(i)] = static_cast<int>(random() % 3);
      if (values[static_cast<std::size_t>(i)] == 2) continue;
      const bdd x = s.m.Bdd_var_by_index(i);
      cube = s.m.Bdd_and(cube, values[static_cast<std::size_t>(i)] == 1 ? x : s.m.Bdd_not(x));
    }
    EXPECT_EQ(bdd_restrict_leading(s.m, f, values.data(), leading), s.m.Bdd_cube_reduce(f, cube)) << "trial " << trial;
  }
  EXPECT_TRUE(store_is_sound(s.m));
}

TEST(Partition, SmallListsGiveTheirBlocksInOrder) {
  six_vars s;
  const bdd x0 = s.m.Bdd_var_by_index(0);
  const bdd x1 = s.m.Bdd_var_by_index(1);
  struct block_case {
    const char* label;
    std::vector<bdd> functions;
    std::vector<bdd_block> expected;
  };
  const block_case cases[] = {
      {"no function", {}, {{s.m.Bdd_one(), {}}}},
      {"TRUE", {s.m.Bdd_one()}, {{s.m.Bdd_one(), {1}}}},
      {"FALSE", {s.m.Bdd_zero()}, {{s.m.Bdd_one(), {0}}}},
      {"x0", {x0}, {{x0, {1}}, {s.m.Bdd_not(x0), {0}}}},
      {"x0 twice", {x0, x0}, {{x0, {1, 1}}, {s.m.Bdd_not(x0), {0, 0}}}},
      {"x0, x0.x1",
       {x0, s.m.Bdd_and(x0, x1)},
       {{s.m.Bdd_and(x0, x1), {1, 1}}, {s.m.Bdd_and(x0, s.m.Bdd_not(x1)), {1, 0}}, {s.m.Bdd_not(x0), {0, 0}}}},
  };
  for (const block_case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::vector<bdd_block> blocks = bdd_partition(s.m, c.functions);
    ASSERT_EQ(blocks.size(), c.expected.size());
    for (std::size_t b = 0; b < blocks.size(); ++b) {
      EXPECT_EQ(blocks[b].inside, c.expected[b].inside) << "block " << b;
      EXPECT_EQ(blocks[b].values, c.expected[b].values) << "block " << b;
    }
  }
}

TEST(Partition, BlocksAreTheNonEmptyClassesOfTheValues) {
  six_vars s;
  std::mt19937 random(5);
  for (int trial = 0; trial < 100; ++trial) {
    std::vector<bdd> functions;
    const int count = 1 + static_cast<int>(random() % 4);
    for (int k = 0; k < count; ++k) functions.push_back(s.random_function(random));
    const std::vector<bdd_block> blocks = bdd_partition(s.m, functions);
    // Every point lies in the one block of its values.
    std::set<std::vector<char>> seen;
    for (const bdd_block& block : blocks) EXPECT_TRUE(seen.insert(block.values).second) << "trial " << trial;
    for (std::uint64_t point = 0; point < (std::uint64_t{1} << nb_vars); ++point) {
      std::vector<char> values;
      for (const bdd& g : functions) values.push_back(static_cast<char>(value_at(s.m, g, point)));
      int holding = 0;
      for (const bdd_block& block : blocks) {
        if (value_at(s.m, block.inside, point) != 1) continue;
        ++holding;
        EXPECT_EQ(block.values, values) << "trial " << trial;
      }
      EXPECT_EQ(holding, 1) << "trial " << trial;
    }
  }
  EXPECT_TRUE(store_is_sound(s.m));
}

TEST(Support, IdsAndPositiveHandles) {
  six_vars s;
  const bdd f = s.m.Bdd_and(s.m.Bdd_var_by_index(1), s.m.Bdd_not(s.m.Bdd_var_by_index(4)));
  EXPECT_EQ(bdd_support_ids(f), (bdd_support{1, 4}));
  EXPECT_TRUE(bdd_support_ids(s.m.Bdd_one()).empty());
  EXPECT_TRUE(bdd_support_ids(bdd()).empty());
  EXPECT_EQ(bdd_positive(s.m, s.m.Bdd_not(f)), bdd_positive(s.m, f));
  EXPECT_EQ(bdd_positive(s.m, f).link_type(), 1);
}

}  // namespace
