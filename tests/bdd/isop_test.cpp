// Irredundant sums of products, round trip: the cubes of random functions
// rebuilt as a function give the function back, and none of them can go.
#include "bddpp.h"
#include "bddpp_isop.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

bdd cube_function(bddpp_manager& m, const bdd_isop_cube& cube) {
  bdd f = m.Bdd_one();
  long previous = -1;
  for (const bdd_isop_literal& literal : cube) {
    EXPECT_GT(literal.index, previous) << "literals by increasing index, each once";
    previous = literal.index;
    const bdd x = m.Bdd_var_by_index(literal.index);
    f = m.Bdd_and(f, literal.value == 1 ? x : m.Bdd_not(x));
  }
  return f;
}

TEST(Isop, RandomFunctionsComeBackFromTheirIrredundantCubes) {
  bddpp_manager m;
  for (int i = 0; i < 7; ++i) m.New_var_last("v" + std::to_string(i));
  std::mt19937 random(7);
  bdd_isop_maker maker(m);  // shared by all functions, as a machine's writer shares it
  for (int trial = 0; trial < 300; ++trial) {
    // A function given by its truth table over the seven variables.
    bdd f = m.Bdd_zero();
    const unsigned density = 1 + random() % 7;
    for (unsigned point = 0; point < 128; ++point) {
      if (random() % 8 >= density) continue;
      bdd minterm = m.Bdd_one();
      for (int i = 0; i < 7; ++i) {
        const bdd x = m.Bdd_var_by_index(i);
        minterm = m.Bdd_and(minterm, ((point >> i) & 1u) != 0 ? x : m.Bdd_not(x));
      }
      f = m.Bdd_or(f, minterm);
    }
    SCOPED_TRACE("trial " + std::to_string(trial));
    const std::vector<bdd_isop_cube> cubes = maker.cubes(f);
    EXPECT_EQ(cubes, Bdd_isop(m, f)) << "the kept parts change nothing";
    std::vector<bdd> functions;
    bdd sum = m.Bdd_zero();
    for (const bdd_isop_cube& cube : cubes) {
      functions.push_back(cube_function(m, cube));
      sum = m.Bdd_or(sum, functions.back());
    }
    EXPECT_EQ(sum, f);
    for (std::size_t k = 0; k < functions.size(); ++k) {
      bdd others = m.Bdd_zero();
      for (std::size_t j = 0; j < functions.size(); ++j) {
        if (j != k) others = m.Bdd_or(others, functions[j]);
      }
      EXPECT_NE(others, f) << "cube " << k << " is redundant";
    }
  }
}

TEST(Isop, Constants) {
  bddpp_manager m;
  m.New_var_last("a");
  EXPECT_TRUE(Bdd_isop(m, m.Bdd_zero()).empty());
  const std::vector<bdd_isop_cube> one = Bdd_isop(m, m.Bdd_one());
  ASSERT_EQ(one.size(), 1u);
  EXPECT_TRUE(one.front().empty());
}

}  // namespace
