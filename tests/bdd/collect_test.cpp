// Reclaiming unreferenced nodes, and the workers of the store and of the
// boolean operations on diagrams thousands of variables deep, run on a
// small stack.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bdd_checks.h"
#include "bddpp.h"
#include "run_program.h"

namespace {

// Random functions over six variables, as truth tables.
std::vector<uint64_t> random_tables(std::size_t count, std::uint32_t seed) {
  std::mt19937_64 random(seed);
  std::vector<uint64_t> tables(count);
  for (uint64_t& t : tables) t = random();
  return tables;
}

TEST(CollectTest, ReclaimsExactlyWhatNobodyHoldsAndKeepsTheRest) {
  bddpp_manager m;
  for (int i = 0; i < 6; ++i) m.New_var_last("v" + std::to_string(i));
  const std::vector<uint64_t> tables = random_tables(40, 7);
  std::vector<bdd> kept;
  {
    std::vector<bdd> dropped;
    for (std::size_t i = 0; i < tables.size(); ++i) {
      bdd f = from_truth_table(m, tables[i], 6);
      // Results of the operations go through the computed table.
      f = m.Bdd_or(m.Bdd_and(f, m.Bdd_var_by_index(2)), m.Bdd_and(f, m.Bdd_not(m.Bdd_var_by_index(2))));
      (i % 2 == 0 ? kept : dropped).push_back(f);
    }
  }
  const std::size_t before = m.unique_table.size();
  const long next_id = m.next_global_id;
  std::set<long> kept_ids;
  m.unique_table.for_each([&](bdd_node* n) { kept_ids.insert(n->global_id); });

  const std::size_t reclaimed = m.Bdd_collect_garbage();
  EXPECT_GT(reclaimed, 0u);
  EXPECT_EQ(m.unique_table.size(), before - reclaimed);
  EXPECT_EQ(m.gc_calls, 1);
  // Every node left is referenced by a handle or a parent; none was reclaimed
  // that a kept function needs.
  m.unique_table.for_each([&](bdd_node* n) {
    const bool variable = n == m.var_nodes[static_cast<std::size_t>(n->var_id)];
    EXPECT_TRUE(variable || n->refs > 0) << "global id " << n->global_id;
  });
  for (std::size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(truth_table(m, kept[i], 6), tables[2 * i]);
  }
  EXPECT_TRUE(store_is_sound(m));

  // The dropped functions built again: right values, on reused storage with
  // new global ids, and no remembered result pointing at a reclaimed node.
  for (std::size_t i = 1; i < tables.size(); i += 2) {
    SCOPED_TRACE(i);
    const bdd f = from_truth_table(m, tables[i], 6);
    const bdd g = m.Bdd_or(m.Bdd_and(f, m.Bdd_var_by_index(2)), m.Bdd_and(f, m.Bdd_not(m.Bdd_var_by_index(2))));
    EXPECT_EQ(g, f);
    EXPECT_EQ(truth_table(m, g, 6), tables[i]);
    EXPECT_EQ(m.Bdd_and(g, m.Bdd_not(g)), m.Bdd_zero());
  }
  m.unique_table.for_each([&](bdd_node* n) {
    EXPECT_TRUE(kept_ids.count(n->global_id) != 0 || n->global_id >= next_id)
        << "global id " << n->global_id << " given twice";
  });
  EXPECT_TRUE(store_is_sound(m));

  // The rebuilt functions are gone with their handles; a collection right
  // after another finds nothing; once the kept handles let go, only the
  // variables stay.
  EXPECT_GT(m.Bdd_collect_garbage(), 0u);
  EXPECT_EQ(m.Bdd_collect_garbage(), 0u);
  kept.clear();
  m.Bdd_collect_garbage();
  EXPECT_EQ(m.unique_table.size(), 6u);
  EXPECT_EQ(m.gc_calls, 4);
  EXPECT_TRUE(store_is_sound(m));
}

TEST(CollectTest, SafePointLeavesASmallStoreAlone) {
  bddpp_manager m;
  for (int i = 0; i < 6; ++i) m.New_var_last("v" + std::to_string(i));
  for (uint64_t t : random_tables(20, 3)) from_truth_table(m, t, 6);
  const std::size_t nodes = m.unique_table.size();
  m.Bdd_safe_point();
  EXPECT_EQ(m.gc_calls, 0);
  EXPECT_EQ(m.unique_table.size(), nodes);
}

TEST(CollectTest, DeepDiagramsOnAOneMebibyteStack) {
  constexpr long depth = 5000;
  ASSERT_TRUE(test_support::run_on_stack(std::size_t{1} << 20, [] {
    bddpp_manager m;
    std::vector<bdd> vars;
    for (long i = 0; i < depth; ++i) vars.push_back(m.New_var_last("a" + std::to_string(i)));
    // Chains of `depth` nodes, built from the bottom variable up; the
    // operations between them walk both chains to the bottom.
    bdd all = m.Bdd_one();
    bdd any = m.Bdd_zero();
    bdd parity = m.Bdd_zero();
    for (long i = depth - 1; i >= 0; --i) {
      const bdd& v = vars[static_cast<std::size_t>(i)];
      all = m.Bdd_and(v, all);
      any = m.Bdd_or(v, any);
      parity = m.Bdd_xor(v, parity);
    }
    EXPECT_EQ(m.Bdd_and(all, any), all);
    EXPECT_EQ(m.Bdd_or(all, any), any);
    EXPECT_EQ(m.Bdd_and(m.Bdd_not(all), m.Bdd_not(any)), m.Bdd_not(any));
    EXPECT_EQ(m.Bdd_and(parity, all), depth % 2 == 0 ? m.Bdd_zero() : all);
    EXPECT_EQ(m.set_of_id_depend_on(all).size(), static_cast<std::size_t>(depth));

    bdd prefix = m.Bdd_one();
    for (long i = depth / 2 - 1; i >= 0; --i) prefix = m.Bdd_and(vars[static_cast<std::size_t>(i)], prefix);
    EXPECT_EQ(m.Bdd_keep_first_variables(all, depth / 2), prefix);
    EXPECT_EQ(m.Bdd_keep_first_variables(parity, depth / 2), m.Bdd_one());

    bddpp_manager copy(&m);
    const bdd moved = Bdd_isomorphe(&copy, &m, parity);
    // One node per variable: the variables' own and the chain above the last.
    EXPECT_EQ(copy.unique_table.size(), static_cast<std::size_t>(2 * depth - 1));
    EXPECT_EQ(Bdd_isomorphe(&m, &copy, moved), parity);

    m.Bdd_global_clear_marks();
    long next = m.Bdd_incremental_id(all.node(), 0);
    EXPECT_EQ(next, depth + 1);
    next = m.Bdd_incremental_id(any.node(), next);  // shares the bottom variable and the constant
    EXPECT_EQ(next, 2 * depth);

    all = bdd();
    any = bdd();
    prefix = bdd();
    parity = bdd();
    m.Bdd_collect_garbage();
    EXPECT_EQ(m.unique_table.size(), static_cast<std::size_t>(depth));
    EXPECT_TRUE(store_is_sound(m));
  }));
}

}  // namespace
