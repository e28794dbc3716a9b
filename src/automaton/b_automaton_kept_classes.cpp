// The searches of input classes kept from state to state.
#include "b_automaton_kept_classes.h"

#include <iterator>

namespace {

std::uint64_t mixed(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

std::uint64_t hash_of(const std::vector<examined_equation>& order, bool resume) {
  std::uint64_t h = resume ? 1 : 0;
  for (const examined_equation& step : order) {
    h = mixed(h, reinterpret_cast<std::uintptr_t>(step.right.node()));
    h = mixed(h, static_cast<std::uint64_t>(step.right.link_type() + 1));
    h = mixed(h, static_cast<std::uint64_t>(step.defined));
  }
  return h;
}

bool same_order(const std::vector<examined_equation>& a, const std::vector<examined_equation>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k) {
    if (a[k].defined != b[k].defined || a[k].right != b[k].right) return false;
  }
  return true;
}

}  // namespace

void kept_classes::check_manager(bddpp_manager* manager) {
  if (manager == manager_ && manager->index_of_id == index_of_id_) return;
  by_hash_.clear();
  searches_.clear();
  asked_.clear();
  bytes_ = 0;
  manager_ = manager;
  index_of_id_ = manager->index_of_id;
}

const kept_search* kept_classes::find(bddpp_manager* manager, const std::vector<examined_equation>& order, bool resume,
                                      bool& again) {
  again = false;
  if (given_up_ || manager->nb_vars > max_variables) return nullptr;
  check_manager(manager);
  const std::uint64_t hash = hash_of(order, resume);
  if (asked_.size() >= asked_bound) asked_.clear();
  again = !asked_.insert(hash).second;
  if (!again) {
    // Once the searches kept are found again twice as often as they are
    // kept, a search is kept the first time.
    again = kept_count_ >= trial && found_count_ >= 2 * kept_count_;
    return nullptr;
  }
  const auto [first, last] = by_hash_.equal_range(hash);
  for (auto at = first; at != last; ++at) {
    const auto search = at->second;
    if (search->resume != resume || !same_order(search->order, order)) continue;
    searches_.splice(searches_.begin(), searches_, search);
    ++found_count_;
    return &*search;
  }
  return nullptr;
}

kept_search kept_classes::started(bddpp_manager* manager, const std::vector<examined_equation>& order, bool resume) {
  kept_search record;
  record.order = order;
  record.resume = resume;
  record.hash = hash_of(order, resume);
  record.last.assign(static_cast<std::size_t>(manager->nb_vars), 2);
  return record;
}

void kept_classes::record_taken(kept_search& record, const bdd& cls, const bdd_literal_list& literals,
                                const int* values) {
  const std::uint32_t number = static_cast<std::uint32_t>(record.code_counts.size());
  for (const auto& [index, value] : literals) record.codes.push_back(static_cast<std::uint16_t>(2 * index + value));
  record.code_counts.push_back(static_cast<std::uint16_t>(literals.size()));
  const std::size_t changes_before = record.changes.size();
  // Only the entries of literals, of the class before or this one, and
  // those of the variables the equations define differ from 2.
  int* const last = record.last.data();
  const auto compare = [&](std::size_t index) {
    if (last[index] == values[index]) return;
    last[index] = values[index];
    record.changes.push_back(static_cast<std::uint16_t>(4 * index + static_cast<std::size_t>(values[index] & 3)));
  };
  for (const auto& literal : record.last_literals) compare(static_cast<std::size_t>(literal.first));
  for (const auto& literal : literals) compare(static_cast<std::size_t>(literal.first));
  for (const examined_equation& step : record.order) {
    if (step.defined >= 0) compare(static_cast<std::size_t>(step.defined));
  }
  record.change_counts.push_back(static_cast<std::uint16_t>(record.changes.size() - changes_before));
  record.last_literals = literals;
  if (cls.node() != nullptr) record.functions.emplace_back(number, cls);
}

void kept_classes::keep(bddpp_manager* manager, kept_search record) {
  check_manager(manager);
  record.last = std::vector<int>();
  record.last_literals = bdd_literal_list();
  // The vectors grew as the search went: they give their spare room back.
  record.order.shrink_to_fit();
  record.codes.shrink_to_fit();
  record.code_counts.shrink_to_fit();
  record.changes.shrink_to_fit();
  record.change_counts.shrink_to_fit();
  record.functions.shrink_to_fit();
  record.result.products.shrink_to_fit();
  record.result.starts.shrink_to_fit();
  record.result.values.shrink_to_fit();
  // Each block also costs the allocator a few words.
  constexpr std::size_t block = 4 * sizeof(void*);
  std::size_t bytes =
      sizeof(kept_search) + 2 * 4 * sizeof(void*) + 10 * block + record.order.size() * sizeof(examined_equation) +
      (record.codes.size() + record.code_counts.size() + record.changes.size() + record.change_counts.size()) *
          sizeof(std::uint16_t) +
      record.functions.size() * sizeof(record.functions[0]) +
      record.result.classes.size() * (sizeof(bdd) + 2 * sizeof(void*) + block) +
      record.result.starts.size() * sizeof(std::size_t) + record.result.values.size();
  for (const auto& product : record.result.products) {
    bytes += sizeof(product) + (product ? block + product->size() * sizeof((*product)[0]) : 0);
  }
  if (bytes > bound_ / 4) return;
  if (++kept_count_ >= trial && found_count_ * 4 < kept_count_) {
    given_up_ = true;
    by_hash_.clear();
    searches_.clear();
    asked_ = std::unordered_set<std::uint64_t>();
    bytes_ = 0;
    return;
  }
  record.bytes = bytes;
  while (!searches_.empty() && bytes_ + bytes > bound_) evict_last();
  bytes_ += bytes;
  searches_.push_front(std::move(record));
  by_hash_.emplace(searches_.front().hash, searches_.begin());
}

void kept_classes::evict_last() {
  const auto last = std::prev(searches_.end());
  const auto [first, end] = by_hash_.equal_range(last->hash);
  for (auto at = first; at != end; ++at) {
    if (at->second == last) {
      by_hash_.erase(at);
      break;
    }
  }
  bytes_ -= last->bytes;
  searches_.erase(last);
}
