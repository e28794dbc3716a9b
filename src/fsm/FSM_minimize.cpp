// The minimal machine of a compact machine on the machine stream: the
// states and transitions taken, and the minimal machine handed down once the
// refinement (FSM_minimize_refine.cpp) has found its blocks.
#include "FSM_minimize.h"

#include "FSM_minimize_internal.h"
#include "diagnostics.h"

#include <algorithm>
#include <cassert>
#include <tuple>

using minimize_internal::join_memo_bound;
using minimize_internal::kept_nodes_bound;
using minimize_internal::no_number;

minimizing_sink::minimizing_sink(bddpp_manager& manager, machine_sink& out) : m_(&manager), out_(out) {}

void minimizing_sink::state_begins(int number, const state_value& value) {
  assert(static_cast<std::size_t>(number) == values_.size() + 1);
  (void)number;
  values_.push_back(value);
  names_.push_back(value.name());
}

void minimizing_sink::transition(int target, const reaction& r) {
  std::uint32_t condition = no_number;
  if (!r.factors.empty()) {
    // The product of a list of factors is made once.
    condition = condition_of(r.factors);
  } else {
    const bdd function = ::condition_of(*m_, r);
    if (function != m_->Bdd_zero()) condition = condition_of(function);
  }
  if (condition == no_number) return;
  // A target below 1 wraps to a number no state has, and is refused when
  // the machine is minimised.
  edges_.push_back({static_cast<std::uint32_t>(target - 1), letter_of(r.columns, r.actions), condition});
}

void minimizing_sink::state_ends() {
  first_edge_.push_back(edges_.size());
  // The products are kept up to a bound, past which their factors may go.
  if (products_.size() > (std::size_t{1} << 16)) products_.clear();
}

void minimizing_sink::exploration_ends() {
  const std::size_t n = names_.size();
  if (n > 0) {
    if (n >= no_number || edges_.size() >= no_number) {
      vorlisk::fatal({"compact machine: too many states or transitions to minimize"});
    }
    for (std::size_t k = 0; k < edges_.size(); ++k) {
      if (edges_[k].state >= n) vorlisk::fatal({"compact machine: a transition goes to a state it does not have"});
    }
    refine();
    after_ = hand_over();
  }
  out_.exploration_ends();
}

// Hands the minimal states to `out_`, numbered breadth first from the block
// of the start state, each named after its first member; returns how many.
std::size_t minimizing_sink::hand_over() {
  const std::size_t n = names_.size();
  // The first member of each block.
  std::vector<std::uint32_t> first_member(blocks_.size(), no_number);
  for (std::size_t s = 0; s < n; ++s) {
    std::uint32_t& member = first_member[block_of_[s]];
    if (member == no_number) member = static_cast<std::uint32_t>(s);
  }
  const auto name_of_block = [&](std::uint32_t block) -> const std::string& { return names_[first_member[block]]; };

  // The order of the successors of a state: by name, then by outputs.
  const auto ranks = [](std::size_t count, const auto& less) {
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::sort(order.begin(), order.end(), less);
    std::vector<std::uint32_t> rank(count);
    for (std::size_t r = 0; r < count; ++r) rank[order[r]] = static_cast<std::uint32_t>(r);
    return rank;
  };
  const std::vector<std::uint32_t> block_rank =
      ranks(blocks_.size(), [&](std::uint32_t a, std::uint32_t b) { return name_of_block(a) < name_of_block(b); });
  const std::vector<std::uint32_t> letter_rank = ranks(letter_outputs_.size(), [&](std::uint32_t a, std::uint32_t b) {
    return std::tie(letter_outputs_[a], a) < std::tie(letter_outputs_[b], b);
  });

  // The successors in ascending name order get the next numbers.
  breadth_first_order numbers(blocks_.size(), block_of_[0]);
  struct target_edge {
    std::uint32_t block;
    std::uint32_t letter;
    std::uint32_t condition;
  };
  std::vector<target_edge> targets;
  reaction r;
  for (std::size_t block = 0; numbers.next(block);) {
    const std::uint32_t source = first_member[block];
    targets.clear();
    for (std::size_t k = first_edge_[source]; k < first_edge_[source + 1]; ++k) {
      targets.push_back({block_of_[edges_[k].state], edges_[k].letter, edges_[k].condition});
    }
    std::sort(targets.begin(), targets.end(), [&](const target_edge& a, const target_edge& b) {
      return std::tie(block_rank[a.block], letter_rank[a.letter], a.condition) <
             std::tie(block_rank[b.block], letter_rank[b.letter], b.condition);
    });
    out_.state_begins(numbers.number_of(block), values_[source]);
    for (std::size_t k = 0; k < targets.size();) {
      std::size_t end = k + 1;
      while (end < targets.size() && targets[end].block == targets[k].block &&
             targets[end].letter == targets[k].letter) {
        ++end;
      }
      const std::uint32_t target = targets[k].block;
      if (end - k == 1) {
        r.condition = conditions_[targets[k].condition];
      } else {
        join_key_.clear();
        for (std::size_t j = k; j < end; ++j) join_key_.push_back(targets[j].condition);
        r.condition = joined(join_key_);
      }
      r.next = values_[first_member[target]];
      r.actions = letter_actions_[targets[k].letter];
      r.columns = letter_outputs_[targets[k].letter];
      out_.transition(numbers.number_of(target), r);
      k = end;
    }
    out_.state_ends();
    if (joined_numbers_ > join_memo_bound) forget_joins();
    if (m_->unique_table.size() > kept_nodes_bound) out_.forget_kept();
    m_->Bdd_safe_point();
  }
  forget_joins();
  return numbers.numbered();
}
