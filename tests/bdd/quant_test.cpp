// Quantification, relational product, renaming and exact counting, held
// against truth tables on random functions, with the store checked after
// each test; their results kept across calls and across a collection.
#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <set>
#include <vector>

#include "bdd_checks.h"
#include "bddpp.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

constexpr int width = 6;

struct six_vars {
  bddpp_manager m;
  six_vars() {
    for (int i = 0; i < width; ++i) m.New_var_last("v" + std::to_string(i));
  }
};

// The indexes whose bit is set in `mask`.
std::vector<long> indexes_of(unsigned mask) {
  std::vector<long> indexes;
  for (int i = 0; i < width; ++i) {
    if ((mask >> i) & 1u) indexes.push_back(i);
  }
  return indexes;
}

// Truth table of "some values of the variables in `mask` make f 1".
uint64_t exists_table(uint64_t table, unsigned mask) {
  uint64_t result = 0;
  for (uint64_t k = 0; k < 64; ++k) {
    for (uint64_t sub = 0; sub < 64; ++sub) {
      if ((sub & ~uint64_t{mask}) != 0) continue;
      if ((table >> ((k & ~uint64_t{mask}) | sub)) & 1u) {
        result |= uint64_t{1} << k;
        break;
      }
    }
  }
  return result;
}

// Truth table of f with variable i read from variable target[i].
uint64_t renamed_table(uint64_t table, const std::vector<long>& target) {
  uint64_t result = 0;
  for (uint64_t k = 0; k < 64; ++k) {
    uint64_t read = 0;
    for (int i = 0; i < width; ++i) read |= ((k >> target[static_cast<std::size_t>(i)]) & 1u) << i;
    if ((table >> read) & 1u) result |= uint64_t{1} << k;
  }
  return result;
}

TEST(QuantTest, ExistsAndRelationalProductAgreeWithTruthTables) {
  six_vars s;
  bddpp_manager& m = s.m;
  std::mt19937_64 random(11);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    // Sparse and dense functions both: an AND or OR of two random tables.
    const uint64_t a = random() & (round % 3 == 0 ? random() : ~uint64_t{0});
    const uint64_t b = random() | (round % 3 == 1 ? random() : 0);
    const unsigned mask = static_cast<unsigned>(random() % 64);
    const bdd f = from_truth_table(m, a, width);
    const bdd g = from_truth_table(m, b, width);
    const bdd_var_set vars(m, indexes_of(mask));
    EXPECT_EQ(truth_table(m, Bdd_exists(m, f, vars), width), exists_table(a, mask));
    EXPECT_EQ(truth_table(m, Bdd_and_exists(m, f, g, vars), width), exists_table(a & b, mask));
    EXPECT_EQ(truth_table(m, Bdd_and_exists(m, m.Bdd_not(f), g, vars), width), exists_table(~a & b, mask));
  }
  EXPECT_TRUE(store_is_sound(m));
}

TEST(QuantTest, TerminalCases) {
  six_vars s;
  bddpp_manager& m = s.m;
  const bdd x = m.Bdd_var_by_index(1);
  const bdd y = m.Bdd_var_by_index(4);
  const bdd f = m.Bdd_and(x, y);
  const bdd_var_set none(m, {});
  const bdd_var_set one_var(m, {1});
  const bdd_var_set all(m, {0, 1, 2, 3, 4, 5});
  struct terminal_case {
    const char* label;
    bdd result;
    bdd expected;
  };
  const terminal_case cases[] = {
      {"exists over no variable", Bdd_exists(m, f, none), f},
      {"exists over a variable not read", Bdd_exists(m, y, one_var), y},
      {"exists over the variable read", Bdd_exists(m, f, one_var), y},
      {"exists over every variable", Bdd_exists(m, f, all), m.Bdd_one()},
      {"exists of FALSE", Bdd_exists(m, m.Bdd_zero(), all), m.Bdd_zero()},
      {"product with FALSE", Bdd_and_exists(m, f, m.Bdd_zero(), one_var), m.Bdd_zero()},
      {"product with the complement", Bdd_and_exists(m, f, m.Bdd_not(f), none), m.Bdd_zero()},
      {"product with TRUE", Bdd_and_exists(m, m.Bdd_one(), f, one_var), y},
      {"product with itself", Bdd_and_exists(m, f, f, one_var), y},
      {"product over no variable", Bdd_and_exists(m, x, y, none), f},
  };
  for (const terminal_case& t : cases) {
    SCOPED_TRACE(t.label);
    EXPECT_EQ(t.result, t.expected);
  }
  // The set: sorted, without repeats, holding what it was given.
  const bdd_var_set repeated(m, {4, 1, 4});
  EXPECT_EQ(repeated.indexes(), (std::vector<long>{1, 4}));
  EXPECT_TRUE(repeated.contains(4));
  EXPECT_FALSE(repeated.contains(2));
  EXPECT_EQ(repeated.cube(), f);
  EXPECT_TRUE(store_is_sound(m));
}

TEST(QuantTest, RenamingAgreesWithTruthTables) {
  six_vars s;
  bddpp_manager& m = s.m;
  std::mt19937_64 random(5);
  // Maps keeping the order of the variables, permutations, and maps that
  // send two variables to one.
  const std::vector<std::vector<long>> maps = {
      {0, 1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 5}, {0, 0, 2, 2, 4, 4}, {5, 4, 3, 2, 1, 0},
      {1, 0, 3, 2, 5, 4}, {2, 0, 1, 5, 3, 4}, {3, 3, 3, 3, 3, 3},
  };
  for (const std::vector<long>& target : maps) {
    std::vector<std::pair<long, long>> pairs;
    for (int i = 0; i < width; ++i) pairs.emplace_back(i, target[static_cast<std::size_t>(i)]);
    const bdd_renaming renaming(m, pairs);
    for (int round = 0; round < 40; ++round) {
      SCOPED_TRACE(testing::Message() << target[0] << target[1] << target[2] << target[3] << target[4] << target[5]
                                      << " round " << round);
      const uint64_t table = random();
      const bdd f = from_truth_table(m, table, width);
      EXPECT_EQ(truth_table(m, Bdd_rename(m, f, renaming), width), renamed_table(table, target));
      // The same renaming again, answered from the kept results.
      EXPECT_EQ(Bdd_rename(m, f, renaming), Bdd_rename(m, f, renaming));
    }
  }
  // Current and next variables side by side: a function of the odd ones
  // renamed to the even ones keeps its shape, one node per node.
  const bdd f = m.Bdd_or(m.Bdd_and(m.Bdd_var_by_index(1), m.Bdd_var_by_index(3)), m.Bdd_var_by_index(5));
  const bdd expected = m.Bdd_or(m.Bdd_and(m.Bdd_var_by_index(0), m.Bdd_var_by_index(2)), m.Bdd_var_by_index(4));
  EXPECT_EQ(Bdd_rename(m, f, bdd_renaming(m, {{1, 0}, {3, 2}, {5, 4}})), expected);
  EXPECT_TRUE(store_is_sound(m));
}

TEST(QuantTest, CountsAgreeWithTruthTables) {
  bddpp_manager m;
  for (int i = 0; i < 100; ++i) m.New_var_last("v" + std::to_string(i));
  std::mt19937_64 random(3);
  std::vector<long> first;
  for (long i = 0; i < width; ++i) first.push_back(i);
  std::vector<long> wide = first;
  for (long i = 40; i < 97; ++i) wide.push_back(i);  // 63 variables in all
  const bdd_var_set six(m, first);
  const bdd_var_set sixty_three(m, wide);
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    const uint64_t table = random() & random();
    const bdd f = from_truth_table(m, table, width);
    const uint64_t ones = std::bitset<64>(table).count();
    EXPECT_EQ(Bdd_count_minterms(m, f, six), std::to_string(ones));
    EXPECT_EQ(Bdd_count_minterms(m, m.Bdd_not(f), six), std::to_string(64 - ones));
    EXPECT_EQ(Bdd_count_minterms(m, f, sixty_three), std::to_string(ones << 57));
  }
  std::vector<long> every;
  for (long i = 0; i < 100; ++i) every.push_back(i);
  const bdd_var_set all(m, every);
  struct count_case {
    const char* label;
    bdd f;
    std::string expected;
  };
  const count_case cases[] = {
      {"TRUE", m.Bdd_one(), "1267650600228229401496703205376"},
      {"FALSE", m.Bdd_zero(), "0"},
      {"one variable", m.Bdd_var_by_index(99), "633825300114114700748351602688"},
      {"not one variable", m.Bdd_not(m.Bdd_var_by_index(0)), "633825300114114700748351602688"},
      {"all but one assignment", m.Bdd_not(all.cube()), "1267650600228229401496703205375"},
  };
  for (const count_case& t : cases) {
    SCOPED_TRACE(t.label);
    EXPECT_EQ(Bdd_count_minterms(m, t.f, all), t.expected);
  }
  EXPECT_EQ(Bdd_count_minterms(m, m.Bdd_one(), bdd_var_set(m, {})), "1");
  EXPECT_TRUE(store_is_sound(m));
}

TEST(QuantTest, BadOperandsAreReportedWithANeutralResult) {
  six_vars s;
  bddpp_manager& m = s.m;
  bddpp_manager other;
  const bdd foreign = other.New_var_last("w");
  const bdd_var_set vars(m, {0});
  CaptureStderr();
  EXPECT_EQ(Bdd_exists(m, bdd(), vars), bdd());
  EXPECT_EQ(Bdd_and_exists(m, m.Bdd_one(), foreign, vars), bdd());
  EXPECT_EQ(Bdd_rename(m, foreign, bdd_renaming(m, {})), bdd());
  EXPECT_EQ(Bdd_count_minterms(m, m.Bdd_var_by_index(3), vars), "");
  const bdd_var_set partly(m, {2, 9});
  EXPECT_EQ(partly.indexes(), std::vector<long>{2});
  const std::string errors = GetCapturedStderr();
  EXPECT_NE(errors.find("Bdd_exists()"), std::string::npos);
  EXPECT_NE(errors.find("Bdd_and_exists()"), std::string::npos);
  EXPECT_NE(errors.find("Bdd_rename()"), std::string::npos);
  EXPECT_NE(errors.find("outside the set"), std::string::npos);
  EXPECT_NE(errors.find("index 9 out of range"), std::string::npos);
  EXPECT_TRUE(store_is_sound(m));
}

TEST(QuantTest, KeptResultsSurviveACollection) {
  six_vars s;
  bddpp_manager& m = s.m;
  std::mt19937_64 random(17);
  const bdd_var_set vars(m, {1, 3});
  const bdd_renaming renaming(m, {{0, 1}, {2, 3}});
  std::vector<std::pair<uint64_t, uint64_t>> tables;
  for (int i = 0; i < 50; ++i) tables.emplace_back(random(), random());
  // Results computed, dropped, collected; then the same calls again, whose
  // kept results must not name a reclaimed node.
  for (int pass = 0; pass < 2; ++pass) {
    for (const auto& [a, b] : tables) {
      const bdd f = from_truth_table(m, a, width);
      const bdd g = from_truth_table(m, b, width);
      EXPECT_EQ(truth_table(m, Bdd_and_exists(m, f, g, vars), width), exists_table(a & b, 0b1010));
      EXPECT_EQ(truth_table(m, Bdd_exists(m, g, vars), width), exists_table(b, 0b1010));
      EXPECT_EQ(truth_table(m, Bdd_rename(m, f, renaming), width), renamed_table(a, {1, 1, 3, 3, 4, 5}));
    }
    EXPECT_GT(m.Bdd_collect_garbage(), 0u);
    EXPECT_TRUE(store_is_sound(m));
  }
}

TEST(SiftTest, KeepsEveryFunctionAndFindsTheSmallOrder) {
  // x0.x3 + x1.x4 + x2.x5 + ... takes exponentially many nodes with the x_i
  // of the first half above the second, and few with each pair side by side.
  bddpp_manager m;
  constexpr int pairs = 7;
  for (int i = 0; i < 2 * pairs; ++i) m.New_var_last("x" + std::to_string(i));
  bdd sum = m.Bdd_zero();
  for (int i = 0; i < pairs; ++i) sum = m.Bdd_or(sum, m.Bdd_and(m.Bdd_var_by_index(i), m.Bdd_var_by_index(i + pairs)));
  std::mt19937_64 random(23);
  std::vector<std::pair<bdd, uint64_t>> kept;
  for (int i = 0; i < 30; ++i) {
    const uint64_t table = random();
    kept.emplace_back(from_truth_table(m, table, width), table);
  }
  // Random values of all the variables, with the value of sum at each.
  std::vector<std::pair<std::vector<int>, int>> points;
  for (int i = 0; i < 200; ++i) {
    std::vector<int> v(2 * pairs);
    for (int& x : v) x = static_cast<int>(random() % 2);
    points.emplace_back(v, m.Bdd_eval_for_literal(sum, v.data()));
  }
  const std::size_t large = Bdd_node_count(sum);
  // Variables 0 and 1 move together.
  Bdd_sift(m, {{0, 1}}, 1000000);
  EXPECT_LT(Bdd_node_count(sum), large / 4);
  EXPECT_EQ(m.index_of_id[1], m.index_of_id[0] + 1);
  for (const auto& [v, value] : points) {
    // The values are given by variable index: read them by id.
    std::vector<int> by_index(v.size());
    for (std::size_t id = 0; id < v.size(); ++id) by_index[static_cast<std::size_t>(m.index_of_id[id])] = v[id];
    EXPECT_EQ(m.Bdd_eval_for_literal(sum, by_index.data()), value);
  }
  for (const auto& [f, table] : kept) {
    uint64_t read = 0;
    std::vector<int> by_index(2 * pairs, 0);
    for (uint64_t k = 0; k < 64; ++k) {
      for (int id = 0; id < width; ++id)
        by_index[static_cast<std::size_t>(m.index_of_id[static_cast<std::size_t>(id)])] =
            static_cast<int>((k >> id) & 1u);
      if (m.Bdd_eval_for_literal(f, by_index.data()) == 1) read |= uint64_t{1} << k;
    }
    EXPECT_EQ(read, table);
  }
  // The operations go on in the new order.
  const bdd_var_set first_half(m, {m.index_of_id[0], m.index_of_id[1], m.index_of_id[2]});
  EXPECT_EQ(Bdd_exists(m, m.Bdd_and(sum, m.Bdd_not(m.Bdd_var_by_id(3))), first_half),
            Bdd_and_exists(m, sum, m.Bdd_not(m.Bdd_var_by_id(3)), first_half));
  EXPECT_TRUE(store_is_sound(m));
  // Counts stay exact: once only sum is held, a collection leaves exactly
  // its nodes, the set's and the variables' own.
  kept.clear();
  Bdd_sift(m, {}, 1000000);
  m.Bdd_collect_garbage();
  std::set<const bdd_node*> live(m.var_nodes.begin(), m.var_nodes.begin() + m.nb_vars);
  std::vector<const bdd_node*> pending{sum.node(), first_half.cube().node()};
  while (!pending.empty()) {
    const bdd_node* n = pending.back();
    pending.pop_back();
    if (n == m.one_node || !live.insert(n).second) continue;
    pending.push_back(n->then_node);
    pending.push_back(n->else_node);
  }
  EXPECT_EQ(m.unique_table.size(), live.size());
  EXPECT_TRUE(store_is_sound(m));
}

}  // namespace
