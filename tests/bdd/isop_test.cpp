// Irredundant sums of products, round trip: the cubes of random functions,
// and of covers of two rows over many variables and their complements,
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

// The sum of functions[first, last), as a balanced tree of disjunctions.
bdd sum_of(bddpp_manager& m, const std::vector<bdd>& functions, std::size_t first, std::size_t last) {
  if (first == last) return m.Bdd_zero();
  if (last - first == 1) return functions[first];
  const std::size_t middle = first + (last - first) / 2;
  return m.Bdd_or(sum_of(m, functions, first, middle), sum_of(m, functions, middle, last));
}

// Checks that the cubes give f back and that none of them can go.
void expect_irredundant_cover(bddpp_manager& m, const std::vector<bdd_isop_cube>& cubes, const bdd& f) {
  std::vector<bdd> functions;
  for (const bdd_isop_cube& cube : cubes) functions.push_back(cube_function(m, cube));
  EXPECT_EQ(sum_of(m, functions, 0, functions.size()), f);
  // The others of cube k: the sums of the cubes before it and after it.
  std::vector<bdd> after(functions.size() + 1, m.Bdd_zero());
  for (std::size_t k = functions.size(); k > 0; --k) after[k - 1] = m.Bdd_or(functions[k - 1], after[k]);
  bdd before = m.Bdd_zero();
  for (std::size_t k = 0; k < functions.size(); ++k) {
    EXPECT_NE(m.Bdd_or(before, after[k + 1]), f) << "cube " << k << " is redundant";
    before = m.Bdd_or(before, functions[k]);
  }
}

// A cover of two rows over hundreds of variables, and its complement, whose
// irredundant cover has about one cube per variable the rows read: the
// upper bounds of its intervals read many variables the lower ones do not.
TEST(Isop, CoversOfTwoWideRows) {
  constexpr int n = 400;
  bddpp_manager m;
  for (int i = 0; i < n; ++i) m.New_var_last("v" + std::to_string(i));
  std::mt19937 random(3);
  bdd_isop_maker maker(m);
  for (int trial = 0; trial < 4; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    bdd f = m.Bdd_zero();
    for (int row = 0; row < 2; ++row) {
      bdd cube = m.Bdd_one();
      for (int i = n - 1; i >= 0; --i) {
        const unsigned value = random() % 3;
        if (value == 2) continue;
        const bdd x = m.Bdd_var_by_index(i);
        cube = m.Bdd_and(value == 1 ? x : m.Bdd_not(x), cube);
      }
      f = m.Bdd_or(f, cube);
    }
    for (const bdd& g : {f, m.Bdd_not(f)}) {
      const std::vector<bdd_isop_cube> cubes = maker.cubes(g);
      EXPECT_EQ(cubes, Bdd_isop(m, g)) << "the kept parts change nothing";
      expect_irredundant_cover(m, cubes, g);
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
