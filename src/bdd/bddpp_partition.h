// The partition of a space by the values of several functions, made group
// by group: functions that read no variable in common split the space
// independently, so each group of functions linked by shared variables is
// partitioned alone, over its own variables, and the blocks of the groups
// are crossed. Each block is the product of one block of every group, kept
// as its factors (functions of pairwise disjoint variables), with the value
// of every function over it. The partitions of groups are kept by their
// functions, for later lists that hold them again.
#ifndef VORLISK_BDDPP_PARTITION_H
#define VORLISK_BDDPP_PARTITION_H

#include "bddpp.h"
#include "bddpp_compose.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

class bdd_crossed_partition {
 public:
  // One block: the product of its factors, and the value of each function
  // over it (1 when the function holds).
  struct block {
    std::vector<bdd> factors;
    std::vector<char> bits;
  };

  explicit bdd_crossed_partition(bddpp_manager& manager) : m_(manager) {}

  // The non-empty blocks of the partition by `functions` (each of positive
  // sign: f and !f split alike), the smallest partitions of groups crossed
  // first. A block of one group holds one factor (TRUE is left out).
  std::vector<block> blocks(const std::vector<bdd>& functions);

  // Drops the partitions kept, so that their diagrams can be collected.
  void forget() {
    partitions_.clear();
    kept_blocks_ = 0;
  }

 private:
  // By function: its group, the functions linked to it by shared variables;
  // groups are numbered from 0 in the order of their roots. Returns the
  // number of groups.
  std::size_t group_of(const std::vector<bdd>& functions, std::vector<std::size_t>& group) const;
  // The blocks of one group (positions in `functions`), each a single factor.
  std::vector<block> group_partition(const std::vector<bdd>& functions, std::vector<std::size_t> members);

  struct kept_partition {
    std::vector<bdd_block> blocks;
  };
  struct function_list_hash {
    std::size_t operator()(const std::vector<bdd>& functions) const {
      std::size_t h = functions.size();
      for (const bdd& f : functions) h = h * 0x9E3779B97F4A7C15ull ^ bdd_hash()(f);
      return h;
    }
  };
  const kept_partition& partition_of(const std::vector<bdd>& members);

  bddpp_manager& m_;
  // Partitions by lists of functions (positive sign), with their number of blocks in all.
  std::unordered_map<std::vector<bdd>, kept_partition, function_list_hash> partitions_;
  std::size_t kept_blocks_ = 0;
};

#endif
