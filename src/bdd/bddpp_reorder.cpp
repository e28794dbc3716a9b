// Dynamic variable order: sifting of groups of variables.
//
// Two neighbouring levels are swapped in place: a node of the upper variable
// a whose children test the lower variable b becomes a node of b over two
// nodes of a, and keeps its address, its global id and its function, so that
// every handle and every parent stays valid. Children no longer referenced
// are taken out of the store at once, so the store's size is the measure of
// the order at every step. Sifting moves each group, the largest first,
// through every position and leaves it where the store was smallest.
//
// While it sifts, each variable's nodes are held in a small table of their
// own (keyed by then child, else child and else sign): a swap touches only
// the tables of its two variables (and of the variables below, when nodes
// die), never the manager's unique table, which is rebuilt once at the end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "bddpp.h"
#include "bddpp_internal.h"

namespace {

// The nodes of one variable, by (then child, else child, else sign): open
// addressing, at most half full, each slot with the hash of its node.
class level_table {
 public:
  std::size_t size() const { return count_; }

  bdd_node* find(const bdd_node* t, const bdd_node* e, int link) const {
    if (slots_.empty()) return nullptr;
    const std::uint64_t h = hash_of(t, e, link);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = static_cast<std::size_t>(h) & mask;; i = (i + 1) & mask) {
      const slot& s = slots_[i];
      if (s.node == nullptr) return nullptr;
      if (s.hash == h && s.node->then_node == t && s.node->else_node == e && s.node->else_link_type == link)
        return s.node;
    }
  }

  // Enters a node whose identity the table does not hold.
  void insert(bdd_node* n) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    put(n, hash_of(n->then_node, n->else_node, n->else_link_type));
    ++count_;
  }

  void erase(const bdd_node* n) {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(hash_of(n->then_node, n->else_node, n->else_link_type)) & mask;
    while (slots_[i].node != n) {
      if (slots_[i].node == nullptr) return;
      i = (i + 1) & mask;
    }
    bdd_erase_slot(slots_, i, mask);
    --count_;
  }

  // Empties the table, room made for about `expected` nodes.
  void reset(std::size_t expected) {
    std::size_t size = 16;
    while (size < 2 * expected + 2) size *= 2;
    slots_.assign(size, slot{});
    count_ = 0;
  }

  template <class Visit>
  void for_each(Visit visit) const {
    for (const slot& s : slots_) {
      if (s.node != nullptr) visit(s.node);
    }
  }

  void swap(level_table& other) {
    slots_.swap(other.slots_);
    std::swap(count_, other.count_);
  }

 private:
  struct slot {
    bdd_node* node = nullptr;
    std::uint64_t hash = 0;
  };
  static std::uint64_t hash_of(const bdd_node* t, const bdd_node* e, int link) {
    std::uint64_t h = reinterpret_cast<std::uintptr_t>(t) * 0x9E3779B97F4A7C15ull;
    h ^= (reinterpret_cast<std::uintptr_t>(e) + (link == 1 ? 0u : 1u)) * 0xC2B2AE3D27D4EB4Full;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h;
  }
  void put(bdd_node* n, std::uint64_t h) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(h) & mask;
    while (slots_[i].node != nullptr) i = (i + 1) & mask;
    slots_[i] = slot{n, h};
  }
  void grow() {
    std::vector<slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    for (const slot& s : old) {
      if (s.node != nullptr) put(s.node, s.hash);
    }
  }

  std::vector<slot> slots_;  // size a power of two, or empty
  std::size_t count_ = 0;
};

class sifter {
 public:
  sifter(bddpp_manager& m, const std::vector<std::vector<long>>& groups);
  void sift_all(std::size_t max_swaps);
  ~sifter();

 private:
  std::size_t nodes_of(std::size_t group) const;
  void swap_levels(long level);
  // Moves the group at position p of the order below the one at p + 1.
  void exchange(std::size_t p);
  void release(bdd_node* n);
  bdd_edge make(long id, bdd_edge t, bdd_edge e);

  bddpp_manager& m_;
  std::vector<level_table> tables_;       // by variable id: its nodes
  std::vector<std::vector<long>> order_;  // the groups in level order, each its ids in level order
  std::vector<bdd_node*> moving_;         // nodes of the upper variable that test the lower one
  std::vector<bdd_node*> dead_;           // taken out by the current swap, freed at its end
  std::vector<bdd_node*> pending_;        // nodes whose count is being lowered
  std::size_t nodes_ = 0;                 // nodes of the store, the constant node apart
  std::size_t swaps_ = 0;
};

sifter::sifter(bddpp_manager& m, const std::vector<std::vector<long>>& groups) : m_(m) {
  const std::size_t count = static_cast<std::size_t>(m.nb_vars);
  tables_.resize(count);
  m.unique_table.for_each([&](bdd_node* n) { tables_[static_cast<std::size_t>(n->var_id)].insert(n); });
  nodes_ = m.unique_table.size();
  // Each variable in its caller's group, or alone; a group is kept only
  // when its variables are consecutive in the order.
  std::vector<long> group_of(count, -1);
  std::vector<std::vector<long>> kept;
  for (const std::vector<long>& ids : groups) {
    std::vector<long> levels;
    for (const long id : ids) {
      if (id >= 0 && id < m.nb_vars && group_of[static_cast<std::size_t>(id)] < 0)
        levels.push_back(m.index_of_id[static_cast<std::size_t>(id)]);
    }
    std::sort(levels.begin(), levels.end());
    if (levels.empty() || levels.back() - levels.front() + 1 != static_cast<long>(levels.size())) continue;
    for (const long level : levels)
      group_of[static_cast<std::size_t>(m.id_of_index[static_cast<std::size_t>(level)])] =
          static_cast<long>(kept.size());
    std::vector<long> members;
    for (const long level : levels) members.push_back(m.id_of_index[static_cast<std::size_t>(level)]);
    kept.push_back(members);
  }
  for (long level = 0; level < m.nb_vars; ++level) {
    const long id = m.id_of_index[static_cast<std::size_t>(level)];
    const long g = group_of[static_cast<std::size_t>(id)];
    if (g < 0) {
      order_.push_back({id});
    } else if (kept[static_cast<std::size_t>(g)].front() == id) {
      order_.push_back(kept[static_cast<std::size_t>(g)]);
    }
  }
}

// The manager's unique table made anew from the variables' tables.
sifter::~sifter() {
  m_.unique_table.clear();
  for (const level_table& table : tables_) table.for_each([&](bdd_node* n) { m_.unique_table.integrate(n); });
}

std::size_t sifter::nodes_of(std::size_t group) const {
  std::size_t total = 0;
  for (const long id : order_[group]) total += tables_[static_cast<std::size_t>(id)].size();
  return total;
}

// Lowers the count of a node no longer referenced by a parent; a node
// nobody refers to leaves the store, and so may its children.
void sifter::release(bdd_node* n) {
  pending_.assign(1, n);
  while (!pending_.empty()) {
    bdd_node* x = pending_.back();
    pending_.pop_back();
    if (x->var_id < 0) continue;
    if (--x->refs > 0 || x == m_.var_nodes[static_cast<std::size_t>(x->var_id)]) continue;
    tables_[static_cast<std::size_t>(x->var_id)].erase(x);
    --nodes_;
    pending_.push_back(x->then_node);
    pending_.push_back(x->else_node);
    x->var_id = bdd_node_arena::reclaimed;
    dead_.push_back(x);
  }
}

// The edge of (variable id ? t : e), made in the variable's table when new.
bdd_edge sifter::make(long id, bdd_edge t, bdd_edge e) {
  if (t == e) return t;
  // A complemented then edge moves onto the result: then edges stay regular.
  const int sign = edge_sign(t);
  if (sign != 1) {
    t = edge_not(t);
    e = edge_not(e);
  }
  bdd_node* tn = edge_node(t);
  bdd_node* en = edge_node(e);
  const int link = edge_sign(e);
  level_table& table = tables_[static_cast<std::size_t>(id)];
  bdd_node* n = table.find(tn, en, link);
  if (n == nullptr) {
    // Built outside the manager, so that it does not enter the unique table.
    n = m_.internals->arena.create(nullptr, m_.next_global_id, id, 0, link, tn, en);
    n->manager = &m_;
    ++m_.next_global_id;
    ++tn->refs;
    ++en->refs;
    table.insert(n);
    ++nodes_;
  }
  return make_edge(n, sign);
}

void sifter::swap_levels(long level) {
  ++swaps_;
  const long a = m_.id_of_index[static_cast<std::size_t>(level)];
  const long b = m_.id_of_index[static_cast<std::size_t>(level + 1)];
  m_.index_of_id[static_cast<std::size_t>(a)] = level + 1;
  m_.index_of_id[static_cast<std::size_t>(b)] = level;
  m_.id_of_index[static_cast<std::size_t>(level)] = b;
  m_.id_of_index[static_cast<std::size_t>(level + 1)] = a;
  // The nodes of a that do not test b stay as they are: they enter a's new
  // table first, so that the nodes of a made below find them.
  level_table old;
  old.swap(tables_[static_cast<std::size_t>(a)]);
  level_table& stays = tables_[static_cast<std::size_t>(a)];
  stays.reset(old.size());
  moving_.clear();
  old.for_each([&](bdd_node* n) {
    if (n->then_node->var_id == b || n->else_node->var_id == b) {
      moving_.push_back(n);
    } else {
      stays.insert(n);
    }
  });
  const auto high = [](bdd_edge x) { return make_edge(edge_node(x)->then_node, edge_sign(x)); };
  const auto low = [](bdd_edge x) {
    return make_edge(edge_node(x)->else_node, edge_sign(x) * edge_node(x)->else_link_type);
  };
  for (bdd_node* n : moving_) {
    bdd_node* t = n->then_node;
    bdd_node* e = n->else_node;
    const bool t_reads_b = t->var_id == b;
    const bool e_reads_b = e->var_id == b;
    const bdd_edge t_edge = make_edge(t, 1);
    const bdd_edge e_edge = make_edge(e, n->else_link_type);
    const bdd_edge f11 = t_reads_b ? high(t_edge) : t_edge;
    const bdd_edge f10 = t_reads_b ? low(t_edge) : t_edge;
    const bdd_edge f01 = e_reads_b ? high(e_edge) : e_edge;
    const bdd_edge f00 = e_reads_b ? low(e_edge) : e_edge;
    const bdd_edge g1 = make(a, f11, f01);
    const bdd_edge g0 = make(a, f10, f00);
    ++edge_node(g1)->refs;
    ++edge_node(g0)->refs;
    // n depends on a, so no node of b (none reads a) has its new identity.
    n->var_id = b;
    n->then_node = edge_node(g1);
    n->else_node = edge_node(g0);
    n->else_link_type = edge_sign(g0);
    n->signature = bdd_node_signature(b, n->else_link_type, n->then_node, n->else_node);
    tables_[static_cast<std::size_t>(b)].insert(n);
    release(t);
    release(e);
  }
  for (bdd_node* n : dead_) m_.internals->arena.release(n);
  dead_.clear();
}

void sifter::exchange(std::size_t p) {
  long top = 0;
  for (std::size_t q = 0; q < p; ++q) top += static_cast<long>(order_[q].size());
  const long upper = static_cast<long>(order_[p].size());
  const long lower = static_cast<long>(order_[p + 1].size());
  // Each variable of the upper group, the lowest first, goes down past the
  // lower group.
  for (long i = upper - 1; i >= 0; --i) {
    for (long j = 0; j < lower; ++j) swap_levels(top + i + j);
  }
  std::swap(order_[p], order_[p + 1]);
}

void sifter::sift_all(std::size_t max_swaps) {
  std::vector<std::pair<std::size_t, std::vector<long>>> by_size;
  for (std::size_t g = 0; g < order_.size(); ++g) by_size.emplace_back(nodes_of(g), order_[g]);
  std::stable_sort(by_size.begin(), by_size.end(), [](const auto& x, const auto& y) { return x.first > y.first; });
  constexpr double max_growth = 1.2;
  for (const auto& entry : by_size) {
    if (swaps_ > max_swaps) break;
    std::size_t p = 0;
    while (order_[p] != entry.second) ++p;
    std::size_t best = nodes_;
    std::size_t best_p = p;
    const auto limit = [&] { return static_cast<double>(best) * max_growth; };
    // The nearer end first.
    const bool down_first = p > order_.size() / 2;
    for (int pass = 0; pass < 2; ++pass) {
      const bool down = (pass == 0) == down_first;
      while (down ? p + 1 < order_.size() : p > 0) {
        if (down) {
          exchange(p);
          ++p;
        } else {
          exchange(p - 1);
          --p;
        }
        if (nodes_ < best) {
          best = nodes_;
          best_p = p;
        }
        if (static_cast<double>(nodes_) > limit() || swaps_ > max_swaps) break;
      }
    }
    while (p < best_p) {
      exchange(p);
      ++p;
    }
    while (p > best_p) {
      exchange(p - 1);
      --p;
    }
  }
}

}  // namespace

std::size_t Bdd_sift(bddpp_manager& m, const std::vector<std::vector<long>>& groups, std::size_t max_swaps) {
  m.Bdd_collect_garbage();
  // Remembered results stay true (every node keeps its function), but the
  // nodes taken out during the sifting go back to the storage at once.
  m.internals->computed.clear();
  m.internals->triples.clear();
  {
    sifter s(m, groups);
    s.sift_all(max_swaps);
  }
  m.internals->collect_above = std::max(bddpp_internals::collect_floor, 2 * m.unique_table.size());
  return m.unique_table.size();
}
