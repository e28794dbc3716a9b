// The engine's tables: the arena of nodes, the pool of support sets, the
// computed table and the unique table that hash-conses the nodes.
#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "bddpp.h"
#include "bddpp_internal.h"

// ---------------------------------------------------------------------------
// Storage

void bdd_node_arena::destroy_all() {
  while (!chunks_.empty()) {
    bdd_node* chunk = chunks_.back();
    while (used_ > 0) {
      --used_;
      if (chunk[used_].var_id != reclaimed) chunk[used_].~bdd_node();
    }
    ::operator delete(chunk);
    chunks_.pop_back();
    used_ = chunk_nodes;
  }
  used_ = 0;
  free_ = nullptr;
}

std::size_t bdd_support_pool::set_hash::operator()(const bdd_support& s) const {
  std::uint64_t h = s.size();
  for (long id : s) h = bdd_mix(h ^ static_cast<std::uint64_t>(id));
  return static_cast<std::size_t>(h);
}

const bdd_support* bdd_support_pool::intern(bdd_support&& ids) { return &*sets_.insert(std::move(ids)).first; }

const bdd_support* bdd_support_pool::empty() { return intern(bdd_support{}); }

void bdd_support_pool::begin_pass() {
  if (++pass_ == 0) {
    std::fill(visited_.begin(), visited_.end(), 0u);
    pass_ = 1;
  }
  if (!visited_loose_.empty()) visited_loose_.clear();
}

bool bdd_support_pool::first_visit(const bdd_node* node) {
  const std::size_t slot = node->arena_slot;
  if (node->arena_slot == bdd_node::no_slot) return visited_loose_.insert(node).second;
  if (slot >= visited_.size()) visited_.resize(std::max<std::size_t>(slot + 1, 2 * visited_.size()), 0u);
  if (visited_[slot] == pass_) return false;
  visited_[slot] = pass_;
  return true;
}

bdd_computed_table::bdd_computed_table() { resize(initial_entries); }

void bdd_computed_table::forget_reclaimed() {
  const auto reclaimed = [](std::uintptr_t word) {
    const bdd_node* node = reinterpret_cast<const bdd_node*>(word & ~std::uintptr_t{7});
    return node != nullptr && node->var_id == bdd_node_arena::reclaimed;
  };
  for (entry* e = entries_.get(); e != entries_.get() + size_; ++e) {
    if (e->f == 0) continue;
    // The second word of a projection holds a count, not an edge.
    const auto op = static_cast<bdd_op>((e->g >> 1) & 3u);
    if (reclaimed(e->f) || reclaimed(e->result) || (op != bdd_op::keep_first && reclaimed(e->g))) *e = entry{};
  }
}

void bdd_computed_table::resize(std::size_t size) {
  // Earlier results are dropped: they would only be recomputed.
  entries_.reset(static_cast<entry*>(std::calloc(size, sizeof(entry))));
  if (!entries_) bdd_fatal({"ERROR: out of memory for the BDD computed table"});
  size_ = size;
}

// ---------------------------------------------------------------------------
// Unique table

std::uint64_t bdd_unique_table::hash_of(long var_id, int else_link_type, const bdd_node* then_node,
                                        const bdd_node* else_node) {
  std::uint64_t h = static_cast<std::uint64_t>(var_id) * 0x9E3779B97F4A7C15ull;
  h ^= reinterpret_cast<std::uintptr_t>(then_node) * 0xC2B2AE3D27D4EB4Full;
  h ^= reinterpret_cast<std::uintptr_t>(else_node) * 0x165667B19E3779F9ull;
  h ^= static_cast<std::uint64_t>(else_link_type == 1);
  return bdd_mix(h);
}

bool bdd_unique_table::holds(const bdd_node* node, long var_id, int else_link_type, const bdd_node* then_node,
                             const bdd_node* else_node) {
  return node->then_node == then_node && node->else_node == else_node && node->var_id == var_id &&
         node->else_link_type == else_link_type;
}

bdd_node* bdd_unique_table::find(long var_id, int else_link_type, const bdd_node* then_node,
                                 const bdd_node* else_node) const {
  if (slots_.empty()) return nullptr;
  const std::uint64_t hash = hash_of(var_id, else_link_type, then_node, else_node);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
    const slot& s = slots_[i];
    if (s.node == nullptr) {
      miss_slot_ = i;
      miss_hash_ = hash;
      miss_then_ = then_node;
      return nullptr;
    }
    if (s.hash == hash && holds(s.node, var_id, else_link_type, then_node, else_node)) return s.node;
  }
}

void bdd_unique_table::place(bdd_node* node, std::uint64_t hash) {
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = static_cast<std::size_t>(hash) & mask;; i = (i + 1) & mask) {
    slot& s = slots_[i];
    if (s.node == nullptr) {
      s.node = node;
      s.hash = hash;
      ++count_;
      return;
    }
    if (s.hash == hash && holds(s.node, node->var_id, node->else_link_type, node->then_node, node->else_node)) {
      s.node = node;
      return;
    }
  }
}

void bdd_unique_table::grow() {
  std::vector<slot> old(slots_.empty() ? 1024 : slots_.size() * 2);
  old.swap(slots_);
  const std::size_t mask = slots_.size() - 1;
  for (const slot& s : old) {
    if (s.node == nullptr) continue;
    std::size_t i = static_cast<std::size_t>(s.hash) & mask;
    while (slots_[i].node != nullptr) i = (i + 1) & mask;
    slots_[i] = s;
  }
  miss_then_ = nullptr;
}

void bdd_unique_table::integrate(bdd_node* node) {
  if (node == nullptr) return;
  // At most 3/4 full.
  if ((count_ + 1) * 4 > slots_.size() * 3) grow();
  const std::uint64_t hash = hash_of(node->var_id, node->else_link_type, node->then_node, node->else_node);
  if (miss_then_ != nullptr && miss_then_ == node->then_node && miss_hash_ == hash &&
      slots_[miss_slot_].node == nullptr) {
    // Right after the find that missed this identity: its probe ended here.
    slots_[miss_slot_].node = node;
    slots_[miss_slot_].hash = hash;
    ++count_;
    miss_then_ = nullptr;
    return;
  }
  place(node, hash);
}

void bdd_unique_table::clear() {
  std::fill(slots_.begin(), slots_.end(), slot{});
  count_ = 0;
  miss_then_ = nullptr;
}

void bdd_unique_table::erase(const bdd_node* node) {
  if (slots_.empty() || node == nullptr) return;
  miss_then_ = nullptr;
  const std::size_t mask = slots_.size() - 1;
  std::size_t i =
      static_cast<std::size_t>(hash_of(node->var_id, node->else_link_type, node->then_node, node->else_node)) & mask;
  while (slots_[i].node != node) {
    if (slots_[i].node == nullptr) return;
    i = (i + 1) & mask;
  }
  bdd_erase_slot(slots_, i, mask);
  --count_;
}
