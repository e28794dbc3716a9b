// The generalised cofactor and the transfers between managers, held against
// truth tables on random functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "bdd_checks.h"
#include "bddpp.h"
#include "bddpp_care.h"
#include "bddpp_flat.h"

namespace {

constexpr int width = 6;

void declare(bddpp_manager& m, const std::vector<std::string>& names) {
  for (const std::string& name : names) m.New_var_last(name);
}

// A random partition of the space into up to four blocks, as truth tables.
std::vector<uint64_t> random_partition(std::mt19937_64& random) {
  std::vector<uint64_t> blocks(1 + random() % 4, 0);
  for (uint64_t k = 0; k < 64; ++k) blocks[random() % blocks.size()] |= uint64_t{1} << k;
  return blocks;
}

TEST(CareTest, ConstrainedBlocksAgreeOnTheCareSetAndPartitionTheSpace) {
  bddpp_manager m;
  declare(m, {"a", "b", "c", "d", "e", "f"});
  std::mt19937_64 random(5);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    const uint64_t care = random() & (round % 2 == 0 ? random() : ~uint64_t{0});
    const bdd c = from_truth_table(m, care, width);
    uint64_t covered = 0;
    for (const uint64_t block : random_partition(random)) {
      const uint64_t constrained = truth_table(m, Bdd_constrain(m, from_truth_table(m, block, width), c), width);
      if (care != 0) {
        EXPECT_EQ(constrained & care, block & care);
        EXPECT_EQ(constrained == 0, (block & care) == 0);
      }
      EXPECT_EQ(covered & constrained, 0u);  // disjoint
      covered |= constrained;
    }
    EXPECT_EQ(covered, care == 0 ? 0u : ~uint64_t{0});  // the whole space
  }
  EXPECT_TRUE(store_is_sound(m));
}

TEST(CareTest, FunctionsGoFromManagerToManagerByIndex) {
  bddpp_manager from;
  declare(from, {"a", "b", "c", "d", "e", "f"});
  bddpp_manager to;
  declare(to, {"f", "x", "e", "d", "c", "b", "a"});  // another order, one more variable
  const std::vector<long> index_in_to = {6, 5, 4, 3, 2, 0};
  std::mt19937_64 random(8);
  for (int round = 0; round < 100; ++round) {
    const uint64_t table = random() & random();
    const bdd moved = Bdd_transfer(to, from, from_truth_table(from, table, width), index_in_to);
    // Back by names, in the first order.
    const bdd back = Bdd_transfer(from, to, moved, {5, -1, 4, 3, 2, 1, 0});
    EXPECT_EQ(truth_table(from, back, width), table);
  }
  // A variable without a place in the target gives a null handle.
  EXPECT_EQ(Bdd_transfer(to, from, from.Bdd_var_by_index(2), {6, 5}).node(), nullptr);
  EXPECT_TRUE(store_is_sound(to));
}

TEST(CareTest, SetsOfTheFlatManagerComeIntoAManager) {
  bdd_flat_manager flat(std::size_t{16} << 20);
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < width; ++i) ids.push_back(flat.new_var());
  bddpp_manager m;
  declare(m, {"a", "b", "c", "d", "e", "f"});
  std::mt19937_64 random(3);
  for (int round = 0; round < 100; ++round) {
    const uint64_t table = random() | random();
    bdd_flat f = flat.zero();
    for (uint64_t k = 0; k < 64; ++k) {
      if (((table >> k) & 1u) == 0) continue;
      std::vector<std::pair<std::uint32_t, int>> literals;
      for (int i = 0; i < width; ++i)
        literals.emplace_back(ids[static_cast<std::size_t>(i)], static_cast<int>((k >> i) & 1u));
      f = flat.disjunction(f, flat.cube_of_literals(literals));
    }
    // The flat variable i becomes the variable at index 5 - i.
    const bdd moved = Bdd_from_flat(m, flat, f, {5, 4, 3, 2, 1, 0});
    uint64_t expected = 0;
    for (uint64_t k = 0; k < 64; ++k) {
      uint64_t reversed = 0;
      for (int i = 0; i < width; ++i) reversed |= ((k >> i) & 1u) << (width - 1 - i);
      if ((table >> reversed) & 1u) expected |= uint64_t{1} << k;
    }
    EXPECT_EQ(truth_table(m, moved, width), expected);
  }
  EXPECT_TRUE(store_is_sound(m));
}

}  // namespace
