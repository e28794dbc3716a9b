// The minimiser's interning: each outputs value, each condition and each
// disjunction of a set of conditions once, by number.
#include "FSM_minimize.h"

#include "FSM_minimize_internal.h"
#include "bddpp_factors.h"

#include <algorithm>
#include <cassert>

using minimize_internal::no_number;

std::uint32_t minimizing_sink::handle_table::find_or_add(const bdd& f, std::uint32_t fresh) {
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

void minimizing_sink::handle_table::place(std::uintptr_t key, std::uint32_t number) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 17) & mask;
  while (slots_[i].first != empty_key) i = (i + 1) & mask;
  slots_[i] = {key, number};
  ++count_;
}

std::uint32_t minimizing_sink::letter_of(const std::string& columns, const bdd& actions) {
  const auto fresh = static_cast<std::uint32_t>(letter_outputs_.size());
  std::uint32_t letter = letters_by_actions_.find_or_add(actions, fresh);
  if (letter != fresh) {
    // The outputs values with these actions, told apart by their text (one
    // value, unless the outputs' names and variables disagree).
    for (;; letter = next_same_actions_[letter]) {
      if (letter_outputs_[letter] == columns) return letter;
      if (next_same_actions_[letter] == no_number) break;
    }
    next_same_actions_[letter] = fresh;
  }
  letter_outputs_.push_back(columns);
  letter_actions_.push_back(actions);
  next_same_actions_.push_back(no_number);
  return fresh;
}

std::uint32_t minimizing_sink::condition_of(const bdd& condition) {
  const auto fresh = static_cast<std::uint32_t>(conditions_.size());
  const std::uint32_t number = condition_numbers_.find_or_add(condition, fresh);
  if (number == fresh) conditions_.push_back(condition);
  return number;
}

std::size_t minimizing_sink::factors_hash::operator()(const std::vector<bdd>& factors) const {
  std::size_t h = factors.size();
  for (const bdd& f : factors) h = (h ^ bdd_hash()(f)) * 0x9E3779B97F4A7C15ull;
  return h;
}

// The number of the product of `factors`, kept: the exploration gives the
// same factors to many transitions.
std::uint32_t minimizing_sink::condition_of(const std::vector<bdd>& factors) {
  const auto found = products_.find(factors);
  if (found != products_.end()) return found->second;
  const bdd product = Bdd_product_of_factors(*m_, factors);
  const std::uint32_t number = product == m_->Bdd_zero() ? no_number : condition_of(product);
  products_.emplace(factors, number);
  return number;
}

// The disjunction of `functions`, joined two by two so that the operands of
// each step stay of similar sizes. Leaves `functions` changed.
bdd minimizing_sink::join(std::vector<bdd>& functions) {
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

void minimizing_sink::forget_joins() {
  joins_.clear();
  joined_numbers_ = 0;
}

std::size_t minimizing_sink::numbers_hash::operator()(const std::vector<std::uint32_t>& numbers) const {
  std::uint64_t h = numbers.size();
  for (const std::uint32_t n : numbers) h = (h ^ n) * 0x9E3779B97F4A7C15ull;
  return static_cast<std::size_t>(h ^ (h >> 29));
}

// The disjunction of the conditions numbered `numbers` (ascending), kept:
// the same sets come back from state to state and from splitter to splitter.
const bdd& minimizing_sink::joined(const std::vector<std::uint32_t>& numbers) {
  const auto found = joins_.find(numbers);
  if (found != joins_.end()) return found->second;
  to_join_.clear();
  for (const std::uint32_t c : numbers) to_join_.push_back(conditions_[c]);
  joined_numbers_ += numbers.size();
  return joins_.emplace(numbers, join(to_join_)).first->second;
}
