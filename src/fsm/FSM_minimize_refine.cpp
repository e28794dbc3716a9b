// The minimiser's refinement: the blocks of equivalent states, split by
// output behaviour, then by the conditions under which their states enter
// each splitter block, until no block splits.
#include "FSM_minimize.h"

#include "FSM_minimize_internal.h"

#include <algorithm>
#include <tuple>

using minimize_internal::join_memo_bound;

bool minimizing_sink::signature_less(std::uint32_t a, std::uint32_t b) const {
  const auto key = [](const signature_item& item) {
    return std::make_tuple(item.letter, reinterpret_cast<std::uintptr_t>(item.node), item.sign);
  };
  return std::lexicographical_compare(
      items_.begin() + first_item_[a], items_.begin() + item_end_[a], items_.begin() + first_item_[b],
      items_.begin() + item_end_[b], [&](const signature_item& x, const signature_item& y) { return key(x) < key(y); });
}

bool minimizing_sink::signature_equal(std::uint32_t a, std::uint32_t b) const {
  return std::equal(items_.begin() + first_item_[a], items_.begin() + item_end_[a], items_.begin() + first_item_[b],
                    items_.begin() + item_end_[b], [](const signature_item& x, const signature_item& y) {
                      return x.letter == y.letter && x.node == y.node && x.sign == y.sign;
                    });
}

// The sources of the transitions entering the states of `range`, in
// touched_, and the outputs values and conditions of those transitions,
// source by source, in entering_.
void minimizing_sink::gather_entering(block_range range, std::uint32_t mark) {
  for (std::uint32_t i = range.begin; i < range.end; ++i) {
    const std::uint32_t t = elements_[i];
    for (std::size_t k = first_in_[t]; k < first_in_[t + 1]; ++k) {
      const std::uint32_t s = in_edges_[k].state;
      if (stamp_[s] != mark) {
        stamp_[s] = mark;
        count_[s] = 0;
        touched_.push_back(s);
      }
      ++count_[s];
    }
  }
  std::uint32_t total = 0;
  for (const std::uint32_t s : touched_) {
    slot_[s] = total;
    total += count_[s];
    count_[s] = 0;
  }
  entering_.resize(total);
  for (std::uint32_t i = range.begin; i < range.end; ++i) {
    const std::uint32_t t = elements_[i];
    for (std::size_t k = first_in_[t]; k < first_in_[t + 1]; ++k) {
      const edge_record& e = in_edges_[k];
      entering_[slot_[e.state] + count_[e.state]++] = {e.letter, e.condition};
    }
  }
}

// The signature of state `s` from its transitions into a splitter, given as
// (outputs value, condition) in [first, last), which it sorts: per outputs
// value, the disjunction of their conditions.
void minimizing_sink::add_signature(std::uint32_t s, letter_condition* first, letter_condition* last) {
  std::sort(first, last);
  first_item_[s] = static_cast<std::uint32_t>(items_.size());
  for (const letter_condition* run = first; run != last;) {
    const letter_condition* end = run + 1;
    while (end != last && end->first == run->first) ++end;
    const bdd* f = &conditions_[run->second];
    if (end - run > 1) {
      join_key_.clear();
      for (const letter_condition* e = run; e != end; ++e) join_key_.push_back(e->second);
      f = &joined(join_key_);
    }
    items_.push_back({run->first, f->link_type(), f->node()});
    run = end;
  }
  item_end_[s] = static_cast<std::uint32_t>(items_.size());
}

// Splits every block by the conditions under which its states enter
// `splitter`, for each outputs value.
void minimizing_sink::split_by(std::uint32_t splitter) {
  const std::uint32_t mark = ++splitters_;
  const block_range range = blocks_[splitter];
  touched_.clear();
  items_.clear();
  // Between splitters, so that no signature points to a dropped join.
  if (joined_numbers_ > join_memo_bound) forget_joins();
  if (range.end - range.begin == names_.size()) {
    // Every transition enters the whole machine: each state's own, read
    // where they are kept, without a copy of them all.
    for (std::uint32_t s = 0; s < names_.size(); ++s) {
      if (first_edge_[s] == first_edge_[s + 1]) continue;
      touched_.push_back(s);
      own_.clear();
      for (std::size_t k = first_edge_[s]; k < first_edge_[s + 1]; ++k) {
        own_.emplace_back(edges_[k].letter, edges_[k].condition);
      }
      add_signature(s, own_.data(), own_.data() + own_.size());
      // The joins just made are held by their table (the signatures point
      // to them there); what was built on the way may go.
      m_->Bdd_safe_point();
    }
  } else {
    gather_entering(range, mark);
    for (const std::uint32_t s : touched_) {
      add_signature(s, entering_.data() + slot_[s], entering_.data() + slot_[s] + count_[s]);
    }
  }
  if (touched_.empty()) return;

  // The touched states of each block, grouped by signature.
  std::sort(touched_.begin(), touched_.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (block_of_[a] != block_of_[b]) return block_of_[a] < block_of_[b];
    return signature_less(a, b);
  });
  for (std::size_t first = 0; first < touched_.size();) {
    std::size_t last = first + 1;
    while (last < touched_.size() && block_of_[touched_[last]] == block_of_[touched_[first]]) ++last;
    split_block(block_of_[touched_[first]], first, last);
    first = last;
  }
}

// Splits `block` into the groups of equal signatures of its touched states
// touched_[first, last), in order, and the rest of its states.
void minimizing_sink::split_block(std::uint32_t block, std::size_t first, std::size_t last) {
  const block_range range = blocks_[block];
  const std::uint32_t size = range.end - range.begin;
  const auto touched = static_cast<std::uint32_t>(last - first);
  if (touched == size && signature_equal(touched_[first], touched_[last - 1])) return;

  // The touched states to the front of the block, group after group.
  for (std::uint32_t i = 0; i < touched; ++i) {
    const std::uint32_t s = touched_[first + i];
    const std::uint32_t to = range.begin + i;
    const std::uint32_t other = elements_[to];
    elements_[position_[s]] = other;
    position_[other] = position_[s];
    elements_[to] = s;
    position_[s] = to;
  }
  // The parts: the groups, then the untouched states; the block keeps the
  // untouched states, or else the first group.
  std::vector<block_range> parts;
  for (std::size_t g = first; g < last;) {
    std::size_t end = g + 1;
    while (end < last && signature_equal(touched_[g], touched_[end])) ++end;
    parts.push_back(
        {range.begin + static_cast<std::uint32_t>(g - first), range.begin + static_cast<std::uint32_t>(end - first)});
    g = end;
  }
  if (touched < size) parts.insert(parts.begin(), block_range{range.begin + touched, range.end});
  const bool was_waiting = waiting_[block] != 0;
  std::size_t largest = 0;
  for (std::size_t p = 1; p < parts.size(); ++p) {
    if (parts[p].end - parts[p].begin > parts[largest].end - parts[largest].begin) largest = p;
  }
  blocks_[block] = parts.front();
  if (!was_waiting && largest != 0) {
    waiting_[block] = 1;
    worklist_.push_back(block);
  }
  for (std::size_t p = 1; p < parts.size(); ++p) {
    const auto id = static_cast<std::uint32_t>(blocks_.size());
    blocks_.push_back(parts[p]);
    for (std::uint32_t i = parts[p].begin; i < parts[p].end; ++i) block_of_[elements_[i]] = id;
    const bool waits = was_waiting || p != largest;
    waiting_.push_back(waits ? 1 : 0);
    if (waits) worklist_.push_back(id);
  }
}

void minimizing_sink::refine() {
  const std::size_t n = names_.size();
  // One block, split first by itself: the conditions under which its states
  // enter it, per outputs value, are their output behaviour.
  elements_.resize(n);
  position_.resize(n);
  for (std::size_t s = 0; s < n; ++s) {
    elements_[s] = static_cast<std::uint32_t>(s);
    position_[s] = static_cast<std::uint32_t>(s);
  }
  block_of_.assign(n, 0);
  blocks_.assign(1, block_range{0, static_cast<std::uint32_t>(n)});
  waiting_.assign(1, 0);
  worklist_.clear();
  stamp_.assign(n, 0);
  slot_.assign(n, 0);
  count_.assign(n, 0);
  first_item_.assign(n, 0);
  item_end_.assign(n, 0);
  // That split reads the transitions by source only: those by successor,
  // which the other splitters read, are made after it, so that the two
  // tables are not both held during it.
  split_by(0);
  own_ = {};
  m_->Bdd_safe_point();
  first_in_.assign(n + 1, 0);
  for (std::size_t k = 0; k < edges_.size(); ++k) ++first_in_[edges_[k].state + 1];
  for (std::size_t s = 0; s < n; ++s) first_in_[s + 1] += first_in_[s];
  in_edges_.resize(edges_.size());
  {
    std::vector<std::size_t> next(first_in_.begin(), first_in_.end() - 1);
    for (std::size_t s = 0; s < n; ++s) {
      for (std::size_t k = first_edge_[s]; k < first_edge_[s + 1]; ++k) {
        const edge_record& e = edges_[k];
        in_edges_[next[e.state]++] = {static_cast<std::uint32_t>(s), e.letter, e.condition};
      }
    }
  }
  while (!worklist_.empty()) {
    const std::uint32_t splitter = worklist_.back();
    worklist_.pop_back();
    waiting_[splitter] = 0;
    split_by(splitter);
    m_->Bdd_safe_point();
  }
  items_.clear();
  entering_ = {};
  in_edges_ = {};
  first_in_ = {};
}
