// The partition of the space by the values of several functions.
#include "bddpp_compose.h"

std::vector<bdd_block> bdd_partition(bddpp_manager& manager, const std::vector<bdd>& functions) {
  std::vector<bdd_block> blocks;
  blocks.push_back({manager.Bdd_one(), std::vector<char>(functions.size(), 0)});
  std::vector<bdd_block> next_blocks;
  for (std::size_t k = 0; k < functions.size(); ++k) {
    const bdd& g = functions[k];
    next_blocks.clear();
    for (bdd_block& block : blocks) {
      const bdd inside = manager.Bdd_and(block.inside, g);
      if (manager.Bdd_is_zero_tautologic(inside)) {
        next_blocks.push_back(std::move(block));
      } else if (inside == block.inside) {
        block.values[k] = 1;
        next_blocks.push_back(std::move(block));
      } else {
        std::vector<char> outside_values = block.values;
        block.values[k] = 1;
        next_blocks.push_back({inside, std::move(block.values)});
        next_blocks.push_back({manager.Bdd_and(block.inside, manager.Bdd_not(g)), std::move(outside_values)});
      }
    }
    blocks.swap(next_blocks);
    // The blocks cut are dead: a list of many functions leaves millions of
    // nodes behind.
    next_blocks.clear();
    manager.Bdd_safe_point();
  }
  return blocks;
}
