// The minimal machine of a compact machine, by partition refinement with the
// conditions of the transitions as diagrams.
#include "FSM_minimize.h"

#include "diagnostics.h"
#include "reaction.h"

#include <algorithm>
#include <cassert>
#include <functional>
#include <limits>
#include <tuple>

namespace {

constexpr std::uint32_t no_number = std::numeric_limits<std::uint32_t>::max();

// Condition numbers kept in the keys of the joins before they are dropped.
constexpr std::size_t join_memo_bound = std::size_t{1} << 24;

// Nodes of the store above which the sinks of the minimal machine drop what
// they keep from state to state, as during the exploration.
constexpr std::size_t kept_nodes_bound = std::size_t{1} << 22;

}  // namespace

compact_minimizer::compact_minimizer(bddpp_manager* manager) : m_(manager) {}

std::uint32_t compact_minimizer::handle_table::find_or_add(const bdd& f, std::uint32_t fresh) {
  const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(f.node()) | (f.link_type() < 0 ? 1u : 0u);
  if (2 * (count_ + 1) > slots_.size()) {
    std::vector<std::pair<std::uintptr_t, std::uint32_t>> old(std::max<std::size_t>(64, 2 * slots_.size()),
                                                              {empty_key, 0});
    old.swap(slots_);
    count_ = 0;
    for (const auto& slot : old) {
      if (slot.first != empty_key) place(slot.first, slot.second);
    }
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 17) & mask;; i = (i + 1) & mask) {
    if (slots_[i].first == key) return slots_[i].second;
    if (slots_[i].first == empty_key) {
      slots_[i] = {key, fresh};
      ++count_;
      return fresh;
    }
  }
}

void compact_minimizer::handle_table::place(std::uintptr_t key, std::uint32_t number) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 17) & mask;
  while (slots_[i].first != empty_key) i = (i + 1) & mask;
  slots_[i] = {key, number};
  ++count_;
}

std::uint32_t compact_minimizer::letter_of(const compact_edge& edge) {
  const auto fresh = static_cast<std::uint32_t>(letter_outputs_.size());
  std::uint32_t letter = letters_by_actions_.find_or_add(edge.actions, fresh);
  if (letter != fresh) {
    // The outputs values with these actions, told apart by their text (one
    // value, unless the outputs' names and variables disagree).
    for (;; letter = next_same_actions_[letter]) {
      if (letter_outputs_[letter] == edge.outputs) return letter;
      if (next_same_actions_[letter] == no_number) break;
    }
    next_same_actions_[letter] = fresh;
  }
  letter_outputs_.push_back(edge.outputs);
  letter_actions_.push_back(edge.actions);
  next_same_actions_.push_back(no_number);
  return fresh;
}

std::uint32_t compact_minimizer::condition_of(const bdd& condition) {
  const auto fresh = static_cast<std::uint32_t>(conditions_.size());
  const std::uint32_t number = condition_numbers_.find_or_add(condition, fresh);
  if (number == fresh) conditions_.push_back(condition);
  return number;
}

std::size_t compact_minimizer::factors_hash::operator()(const std::vector<bdd>& factors) const {
  std::size_t h = factors.size();
  for (const bdd& f : factors) h = (h ^ bdd_hash()(f)) * 0x9E3779B97F4A7C15ull;
  return h;
}

// The number of the product of `factors`, kept: the exploration gives the
// same factors to many transitions.
std::uint32_t compact_minimizer::condition_of(const std::vector<bdd>& factors) {
  const auto found = products_.find(factors);
  if (found != products_.end()) return found->second;
  const bdd product = Bdd_product_of_factors(*m_, factors);
  const std::uint32_t number = product == m_->Bdd_zero() ? no_number : condition_of(product);
  products_.emplace(factors, number);
  return number;
}

void compact_minimizer::add_state(int number, const std::string& name, const std::vector<compact_edge>& edges) {
  assert(static_cast<std::size_t>(number) == names_.size() + 1);
  (void)number;
  names_.push_back(name);
  const bdd zero = m_->Bdd_zero();
  for (const compact_edge& edge : edges) {
    std::uint32_t condition = no_number;
    if (!edge.factors.empty()) {
      condition = condition_of(edge.factors);
    } else if (edge.condition != zero) {
      condition = condition_of(edge.condition);
    }
    if (condition == no_number) continue;
    // A target below 1 wraps to a number no state has, and is refused when
    // the machine is minimised.
    edges_.push_back({static_cast<std::uint32_t>(edge.target - 1), letter_of(edge), condition});
  }
  first_edge_.push_back(edges_.size());
  // The products are kept up to a bound, past which their factors may go.
  if (products_.size() > (std::size_t{1} << 16)) products_.clear();
}

// The disjunction of `functions`, joined two by two so that the operands of
// each step stay of similar sizes. Leaves `functions` changed.
bdd compact_minimizer::join(std::vector<bdd>& functions) {
  assert(!functions.empty());
  while (functions.size() > 1) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < functions.size(); i += 2) {
      functions[kept++] = i + 1 < functions.size() ? m_->Bdd_or(functions[i], functions[i + 1]) : functions[i];
    }
    functions.resize(kept);
  }
  return functions.front();
}

void compact_minimizer::forget_joins() {
  joins_.clear();
  joined_numbers_ = 0;
}

std::size_t compact_minimizer::numbers_hash::operator()(const std::vector<std::uint32_t>& numbers) const {
  std::uint64_t h = numbers.size();
  for (const std::uint32_t n : numbers) h = (h ^ n) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// The disjunction of the conditions numbered `numbers` (ascending), kept:
// the same sets come back from state to state and from splitter to splitter.
const bdd& compact_minimizer::joined(const std::vector<std::uint32_t>& numbers) {
  const auto found = joins_.find(numbers);
  if (found != joins_.end()) return found->second;
  to_join_.clear();
  for (const std::uint32_t c : numbers) to_join_.push_back(conditions_[c]);
  joined_numbers_ += numbers.size();
  return joins_.emplace(numbers, join(to_join_)).first->second;
}

bool compact_minimizer::signature_less(std::uint32_t a, std::uint32_t b) const {
  const auto key = [](const signature_item& item) {
    return std::make_tuple(item.letter, reinterpret_cast<std::uintptr_t>(item.node), item.sign);
  };
  return std::lexicographical_compare(
      items_.begin() + first_item_[a], items_.begin() + item_end_[a], items_.begin() + first_item_[b],
      items_.begin() + item_end_[b],
      [&](const signature_item& x, const signature_item& y) { return key(x) < key(y); });
}

bool compact_minimizer::signature_equal(std::uint32_t a, std::uint32_t b) const {
  return std::equal(items_.begin() + first_item_[a], items_.begin() + item_end_[a], items_.begin() + first_item_[b],
                    items_.begin() + item_end_[b], [](const signature_item& x, const signature_item& y) {
                      return x.letter == y.letter && x.node == y.node && x.sign == y.sign;
                    });
}

// The sources of the transitions entering the states of `range`, in
// touched_, and the outputs values and conditions of those transitions,
// source by source, in entering_.
void compact_minimizer::gather_entering(block_range range, std::uint32_t mark) {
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
void compact_minimizer::add_signature(std::uint32_t s, letter_condition* first, letter_condition* last) {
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
void compact_minimizer::split_by(std::uint32_t splitter) {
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
void compact_minimizer::split_block(std::uint32_t block, std::size_t first, std::size_t last) {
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
    parts.push_back({range.begin + static_cast<std::uint32_t>(g - first), range.begin + static_cast<std::uint32_t>(end - first)});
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

std::size_t compact_minimizer::minimize(compact_state_sink& sink) {
  const std::size_t n = names_.size();
  if (n == 0) return 0;
  if (n >= no_number || edges_.size() >= no_number) {
    vorlisk::fatal({"compact machine: too many states or transitions to minimize"});
  }
  for (std::size_t k = 0; k < edges_.size(); ++k) {
    if (edges_[k].state >= n) vorlisk::fatal({"compact machine: a transition goes to a state it does not have"});
  }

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

  return hand_over(sink);
}

// Hands the minimal states to `sink`, numbered breadth first from the block
// of the start state; returns how many.
std::size_t compact_minimizer::hand_over(compact_state_sink& sink) {
  const std::size_t n = names_.size();
  // The first member of each block.
  std::vector<std::uint32_t>& first_member = first_member_;
  first_member.assign(blocks_.size(), no_number);
  for (std::size_t s = 0; s < n; ++s) {
    std::uint32_t& member = first_member[block_of_[s]];
    if (member == no_number) member = static_cast<std::uint32_t>(s);
  }
  const auto name_of_block = [&](std::uint32_t block) -> const std::string& {
    return names_[first_member[block]];
  };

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

  std::vector<int> number_of_block(blocks_.size(), 0);
  std::vector<std::uint32_t>& order = order_;
  order.assign(1, block_of_[0]);
  number_of_block[block_of_[0]] = 1;
  struct target_edge {
    std::uint32_t block;
    std::uint32_t letter;
    std::uint32_t condition;
  };
  std::vector<target_edge> targets;
  std::vector<compact_edge> edges;
  for (std::size_t q = 0; q < order.size(); ++q) {
    const std::uint32_t source = first_member[order[q]];
    targets.clear();
    for (std::size_t k = first_edge_[source]; k < first_edge_[source + 1]; ++k) {
      targets.push_back({block_of_[edges_[k].state], edges_[k].letter, edges_[k].condition});
    }
    std::sort(targets.begin(), targets.end(), [&](const target_edge& a, const target_edge& b) {
      return std::tie(block_rank[a.block], letter_rank[a.letter], a.condition) <
             std::tie(block_rank[b.block], letter_rank[b.letter], b.condition);
    });
    edges.clear();
    for (std::size_t k = 0; k < targets.size();) {
      std::size_t end = k + 1;
      while (end < targets.size() && targets[end].block == targets[k].block && targets[end].letter == targets[k].letter) {
        ++end;
      }
      compact_edge edge;
      const std::uint32_t block = targets[k].block;
      if (number_of_block[block] == 0) {
        order.push_back(block);
        number_of_block[block] = static_cast<int>(order.size());
      }
      edge.target = number_of_block[block];
      edge.target_name = name_of_block(block);
      edge.outputs = letter_outputs_[targets[k].letter];
      if (end - k == 1) {
        edge.condition = conditions_[targets[k].condition];
      } else {
        join_key_.clear();
        for (std::size_t j = k; j < end; ++j) join_key_.push_back(targets[j].condition);
        edge.condition = joined(join_key_);
      }
      edge.actions = letter_actions_[targets[k].letter];
      edges.push_back(std::move(edge));
      k = end;
    }
    sink.add_state(static_cast<int>(q) + 1, names_[source], edges);
    if (joined_numbers_ > join_memo_bound) forget_joins();
    edges.clear();
    m_->Bdd_safe_point();
  }
  forget_joins();
  return order.size();
}

// Hands each minimal state down the stream, with the latch values of the
// states that name it and its successors.
class minimizing_sink::replay : public compact_state_sink {
 public:
  explicit replay(const minimizing_sink& owner) : owner_(owner) {}

  void add_state(int number, const std::string&, const std::vector<compact_edge>& edges) override {
    owner_.out_.state_begins(number, value_of(number));
    for (const compact_edge& edge : edges) {
      r_.next = value_of(edge.target);
      r_.actions = edge.actions;
      r_.condition = edge.condition;
      owner_.out_.transition(edge.target, r_);
    }
    owner_.out_.state_ends();
    if (owner_.manager_.unique_table.size() > kept_nodes_bound) owner_.out_.forget_kept();
  }

 private:
  const state_value& value_of(int number) const { return owner_.values_[owner_.minimizer_.member_of(number)]; }

  const minimizing_sink& owner_;
  reaction r_;
};

minimizing_sink::minimizing_sink(bddpp_manager& manager, std::vector<long> columns, machine_sink& out)
    : manager_(manager), columns_(std::move(columns)), out_(out), minimizer_(&manager) {}

void minimizing_sink::state_begins(int number, const state_value& value) {
  assert(static_cast<std::size_t>(number) == values_.size() + 1);
  (void)number;
  values_.push_back(value);
  edges_.clear();
}

void minimizing_sink::transition(int target, const reaction& r) {
  compact_edge edge;
  edge.target = target;
  auto columns = columns_of_.find(r.actions);
  if (columns == columns_of_.end()) {
    columns = columns_of_.emplace(r.actions, emitted_columns(manager_, columns_, r.actions)).first;
  }
  edge.outputs = columns->second;
  // The minimiser multiplies factors out once per distinct list.
  edge.factors = r.factors;
  if (r.factors.empty()) edge.condition = condition_of(manager_, r);
  edge.actions = r.actions;
  edges_.push_back(std::move(edge));
}

void minimizing_sink::state_ends() {
  minimizer_.add_state(static_cast<int>(values_.size()), values_.back().name(), edges_);
  // Their diagrams may go at the next safe point.
  edges_.clear();
}

void minimizing_sink::exploration_ends() {
  replay minimal(*this);
  after_ = minimizer_.minimize(minimal);
  out_.exploration_ends();
}
