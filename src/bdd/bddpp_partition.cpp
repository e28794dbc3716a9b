// The partition of the space by the values of several functions: cut block
// by block, and group by group with the blocks of the groups crossed.
#include "bddpp_partition.h"

#include "bddpp_compose.h"

#include <algorithm>
#include <unordered_map>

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

std::size_t bdd_crossed_partition::group_of(const std::vector<bdd>& functions, std::vector<std::size_t>& group) const {
  group.resize(functions.size());
  for (std::size_t i = 0; i < group.size(); ++i) group[i] = i;
  const auto root = [&](std::size_t i) {
    while (group[i] != i) i = group[i] = group[group[i]];
    return i;
  };
  std::unordered_map<long, std::size_t> reader_of_variable;
  for (std::size_t i = 0; i < functions.size(); ++i) {
    for (const long id : bdd_support_ids(functions[i])) {
      const auto [at, fresh] = reader_of_variable.emplace(id, i);
      if (!fresh) group[root(i)] = root(at->second);
    }
  }
  // Every function below its root, then the roots numbered in order.
  for (std::size_t i = 0; i < group.size(); ++i) group[i] = root(i);
  std::vector<std::size_t> number(functions.size(), 0);
  std::size_t count = 0;
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (group[i] == i) number[i] = count++;
  }
  for (std::size_t i = 0; i < group.size(); ++i) group[i] = number[group[i]];
  return count;
}

std::vector<bdd_crossed_partition::block> bdd_crossed_partition::blocks(const std::vector<bdd>& functions) {
  // Most of the work is thus done on small functions.
  std::vector<std::size_t> group;
  const std::size_t nb_groups = group_of(functions, group);
  std::vector<std::vector<std::size_t>> groups(nb_groups);  // the positions of the functions of each group
  for (std::size_t i = 0; i < functions.size(); ++i) groups[group[i]].push_back(i);

  std::vector<std::vector<block>> group_blocks;
  for (std::vector<std::size_t>& members : groups)
    group_blocks.push_back(group_partition(functions, std::move(members)));
  // The smallest partitions first keep the partial blocks small.
  std::stable_sort(group_blocks.begin(), group_blocks.end(),
                   [](const std::vector<block>& a, const std::vector<block>& b) { return a.size() < b.size(); });
  // Each reaction's condition is the product of one block of every group:
  // functions of disjoint inputs, kept as factors. Their product is built
  // only when asked for.
  std::vector<block> blocks{{{}, std::vector<char>(functions.size(), 0)}};
  for (const std::vector<block>& parts : group_blocks) {
    std::vector<block> crossed;
    crossed.reserve(blocks.size() * parts.size());
    for (const block& b : blocks) {
      for (const block& part : parts) {
        block both{b.factors, b.bits};
        const bdd& inputs = part.factors.front();
        if (!m_.Bdd_is_one_tautologic(inputs)) both.factors.push_back(inputs);
        for (std::size_t p = 0; p < both.bits.size(); ++p) both.bits[p] |= part.bits[p];
        crossed.push_back(std::move(both));
      }
    }
    blocks.swap(crossed);
  }
  return blocks;
}

std::vector<bdd_crossed_partition::block> bdd_crossed_partition::group_partition(const std::vector<bdd>& functions,
                                                                                 std::vector<std::size_t> members) {
  // Functions of many inputs first: the blocks they make are then cut by
  // the smaller functions, which costs less than the other way round.
  std::stable_sort(members.begin(), members.end(), [&](std::size_t a, std::size_t b) {
    return bdd_support_ids(functions[a]).size() > bdd_support_ids(functions[b]).size();
  });
  std::vector<bdd> listed;
  for (const std::size_t i : members) listed.push_back(functions[i]);
  // States often give a group the same functions: its partition is kept.
  const kept_partition& kept = partition_of(listed);
  std::vector<block> blocks;
  blocks.reserve(kept.blocks.size());
  for (const bdd_block& kept_block : kept.blocks) {
    block b{{kept_block.inside}, std::vector<char>(functions.size(), 0)};
    for (std::size_t k = 0; k < members.size(); ++k) b.bits[members[k]] = kept_block.values[k];
    blocks.push_back(std::move(b));
  }
  return blocks;
}

const bdd_crossed_partition::kept_partition& bdd_crossed_partition::partition_of(const std::vector<bdd>& members) {
  const auto found = partitions_.find(members);
  if (found != partitions_.end()) return found->second;
  if (kept_blocks_ > (std::size_t{1} << 18)) {
    partitions_.clear();
    kept_blocks_ = 0;
  }
  kept_partition kept{bdd_partition(m_, members)};
  kept_blocks_ += kept.blocks.size();
  return partitions_.emplace(members, std::move(kept)).first->second;
}
