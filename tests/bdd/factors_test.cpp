// Factors of functions into products of functions of disjoint variables:
// random products of random pieces over interleaved variables come back as
// their pieces' factors, and no factor can be split further; covers of two
// rows over thousands of variables give their shared literals and the rest.
#include "bddpp.h"
#include "bddpp_factors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int nb_vars = 9;

std::vector<long> support_indexes(bddpp_manager& m, const bdd& f) {
  std::vector<long> indexes;
  for (long i = 0; i < nb_vars; ++i) {
    if (m.Bdd_depends_on(f, m.Bdd_var_by_index(i)) != 0) indexes.push_back(i);
  }
  return indexes;
}

bdd exist_all(bddpp_manager& m, bdd f, const std::vector<long>& indexes) {
  for (const long i : indexes) f = m.Bdd_exist(f, m.Bdd_var_by_index(i));
  return f;
}

// Whether f is the product of its projections on some split of its support.
bool splits(bddpp_manager& m, const bdd& f) {
  const std::vector<long> support = support_indexes(m, f);
  const std::size_t n = support.size();
  // Splits with the first variable on one side, the other side not empty.
  for (unsigned mask = 0; mask + 1 < (1u << (n - 1)); ++mask) {
    std::vector<long> side, other;
    side.push_back(support[0]);
    for (std::size_t k = 1; k < n; ++k) ((mask >> (k - 1)) & 1u ? side : other).push_back(support[k]);
    if (m.Bdd_and(exist_all(m, f, side), exist_all(m, f, other)) == f) return true;
  }
  return false;
}

// A random non-FALSE function of the given variables, by its truth table.
bdd random_function(bddpp_manager& m, const std::vector<long>& vars, std::mt19937& random) {
  for (;;) {
    bdd f = m.Bdd_zero();
    for (unsigned point = 0; point < (1u << vars.size()); ++point) {
      if (random() % 3 != 0) continue;
      bdd minterm = m.Bdd_one();
      for (std::size_t k = 0; k < vars.size(); ++k) {
        const bdd x = m.Bdd_var_by_index(vars[k]);
        minterm = m.Bdd_and(minterm, ((point >> k) & 1u) != 0 ? x : m.Bdd_not(x));
      }
      f = m.Bdd_or(f, minterm);
    }
    if (!m.Bdd_is_zero_tautologic(f)) return f;
  }
}

TEST(Factors, RandomProductsOfInterleavedPieces) {
  bddpp_manager m;
  for (int i = 0; i < nb_vars; ++i) m.New_var_last("v" + std::to_string(i));
  std::mt19937 random(11);
  bdd_factor_maker maker(m);  // shared by all functions, as a writer shares it
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    // The variables dealt at random to up to four pieces.
    const unsigned nb_pieces = 1 + random() % 4;
    std::vector<std::vector<long>> vars(nb_pieces);
    for (long i = 0; i < nb_vars; ++i) {
      if (random() % 4 != 0) vars[random() % nb_pieces].push_back(i);
    }
    bdd f = m.Bdd_one();
    std::vector<bdd> expected;
    for (const std::vector<long>& piece_vars : vars) {
      if (piece_vars.empty() || piece_vars.size() > 4) continue;
      const bdd piece = random_function(m, piece_vars, random);
      f = m.Bdd_and(f, piece);
      const std::vector<bdd> of_piece = maker.factors(piece);
      expected.insert(expected.end(), of_piece.begin(), of_piece.end());
    }
    const std::vector<bdd> factors = maker.factors(f);

    bdd product = m.Bdd_one();
    std::vector<long> seen;
    long previous_top = -1;
    for (const bdd& g : factors) {
      EXPECT_FALSE(m.Bdd_is_one_tautologic(g) || m.Bdd_is_zero_tautologic(g));
      EXPECT_GT(m.Bdd_if_index(g), previous_top) << "ordered by top variable";
      previous_top = m.Bdd_if_index(g);
      for (const long i : support_indexes(m, g)) {
        EXPECT_EQ(std::count(seen.begin(), seen.end(), i), 0) << "supports overlap on v" << i;
        seen.push_back(i);
      }
      EXPECT_FALSE(splits(m, g)) << "a factor splits further";
      product = m.Bdd_and(product, g);
    }
    EXPECT_EQ(product, f);
    // The factors of a product are those of its pieces.
    std::sort(expected.begin(), expected.end(),
              [&](const bdd& a, const bdd& b) { return m.Bdd_if_index(a) < m.Bdd_if_index(b); });
    EXPECT_EQ(factors, expected);
  }
}

// A row of a cover over n variables: '0', '1' or '-' at each index.
std::string random_row(std::mt19937& random, long n) {
  std::string row;
  for (long i = 0; i < n; ++i) row += "01-"[random() % 3];
  return row;
}

bdd cube_of_row(bddpp_manager& m, const std::string& row) {
  bdd_literal_list literals;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (row[i] != '-') literals.emplace_back(static_cast<long>(i), row[i] - '0');
  }
  return m.Bdd_cube_from_literals(literals);
}

// Covers of two rows over 20,000 variables, the size of a fuzzed `.names`
// line: the factors of the sum are the literals both rows hold, then the
// sum of the rows without them; those of its complement multiply back to
// it over disjoint variables. The rows are random (they contradict each
// other early), or share no variable at all, which makes the complement the
// product of the complements of the rows.
TEST(Factors, CoversOfTwoWideRows) {
  constexpr long n = 20000;
  bddpp_manager m;
  for (long i = 0; i < n; ++i) m.New_var_last("v" + std::to_string(i));
  std::mt19937 random(5);
  bdd_factor_maker maker(m);
  for (const bool apart : {false, true}) {
    SCOPED_TRACE(apart ? "rows over distinct variables" : "random rows");
    std::string rows[2] = {random_row(random, n), random_row(random, n)};
    if (apart) {
      for (long i = 0; i < n; ++i) rows[i % 2][static_cast<std::size_t>(i)] = '-';
    }
    const bdd f = m.Bdd_or(cube_of_row(m, rows[0]), cube_of_row(m, rows[1]));

    std::vector<bdd> expected;
    std::string rests[2] = {rows[0], rows[1]};
    for (long i = 0; i < n; ++i) {
      const char value = rows[0][static_cast<std::size_t>(i)];
      if (value == '-' || value != rows[1][static_cast<std::size_t>(i)]) continue;
      const bdd x = m.Bdd_var_by_index(i);
      expected.push_back(value == '1' ? x : m.Bdd_not(x));
      rests[0][static_cast<std::size_t>(i)] = rests[1][static_cast<std::size_t>(i)] = '-';
    }
    const bdd rest = m.Bdd_or(cube_of_row(m, rests[0]), cube_of_row(m, rests[1]));
    const std::size_t literals = expected.size();
    if (!m.Bdd_is_one_tautologic(rest)) expected.push_back(rest);
    std::sort(expected.begin(), expected.end(),
              [&](const bdd& a, const bdd& b) { return m.Bdd_if_index(a) < m.Bdd_if_index(b); });
    EXPECT_EQ(maker.factors(f), expected);
    if (!apart) {
      EXPECT_GT(literals, 1000u) << "the rows share many literals";
    }

    const std::vector<bdd> of_complement = maker.factors(m.Bdd_not(f));
    EXPECT_EQ(of_complement.size(), apart ? 2u : 1u);
    bdd product = m.Bdd_one();
    long previous_top = -1;
    std::size_t variables = 0;
    for (const bdd& g : of_complement) {
      EXPECT_GT(m.Bdd_if_index(g), previous_top);
      previous_top = m.Bdd_if_index(g);
      EXPECT_EQ(m.exists_common_variables(g, product), 0);
      variables += m.set_of_index_depend_on(g).size();
      product = m.Bdd_and(product, g);
    }
    EXPECT_EQ(product, m.Bdd_not(f));
    EXPECT_EQ(variables, m.set_of_index_depend_on(f).size());
  }
}

TEST(Factors, Constants) {
  bddpp_manager m;
  m.New_var_last("a");
  EXPECT_TRUE(bdd_factor_maker(m).factors(m.Bdd_one()).empty());
  EXPECT_EQ(bdd_factor_maker(m).factors(m.Bdd_zero()), std::vector<bdd>{m.Bdd_zero()});
}

}  // namespace
