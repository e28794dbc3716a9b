// The partition of the space by several functions, group by group: its
// blocks are disjoint, cover the space, give each function its value, and
// are products of factors of disjoint variables, one per group.
#include "bddpp.h"
#include "bddpp_compose.h"
#include "bddpp_partition.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <vector>

namespace {

TEST(CrossedPartition, BlocksPartitionTheSpaceAndGiveEachFunctionItsValue) {
  bddpp_manager m;
  std::vector<bdd> x;
  for (int k = 0; k < 6; ++k) x.push_back(m.New_var_last("x" + std::to_string(k)));
  std::mt19937 random(7);
  bdd_crossed_partition partition(m);
  for (int trial = 0; trial < 50; ++trial) {
    SCOPED_TRACE(trial);
    // Functions over two groups of variables, x0..x2 and x3..x5, and one
    // that reads both now and then.
    std::vector<bdd> functions;
    for (int f = 0; f < 4; ++f) {
      const int base = (f % 2) * 3;
      bdd g =
          m.Bdd_and(x[base + random() % 3], random() % 2 ? x[base + random() % 3] : m.Bdd_not(x[base + random() % 3]));
      if (random() % 2) g = m.Bdd_or(g, x[base + random() % 3]);
      if (trial % 5 == 0 && f == 3) g = m.Bdd_or(g, x[random() % 3]);
      functions.push_back(bdd_positive(m, g));
    }
    const std::vector<bdd_crossed_partition::block> blocks = partition.blocks(functions);
    bdd covered = m.Bdd_zero();
    for (const auto& b : blocks) {
      bdd product = m.Bdd_one();
      std::set<long> seen;
      for (const bdd& g : b.factors) {
        for (const long id : bdd_support_ids(g)) EXPECT_TRUE(seen.insert(id).second) << "factors share a variable";
        product = m.Bdd_and(product, g);
      }
      ASSERT_FALSE(m.Bdd_is_zero_tautologic(product));
      EXPECT_TRUE(m.Bdd_is_zero_tautologic(m.Bdd_and(covered, product))) << "blocks overlap";
      covered = m.Bdd_or(covered, product);
      ASSERT_EQ(b.bits.size(), functions.size());
      for (std::size_t f = 0; f < functions.size(); ++f) {
        const bdd inside = m.Bdd_and(product, functions[f]);
        EXPECT_TRUE(b.bits[f] == 1 ? inside == product : m.Bdd_is_zero_tautologic(inside));
      }
    }
    EXPECT_TRUE(m.Bdd_is_one_tautologic(covered)) << "blocks do not cover the space";
  }
}

}  // namespace
