// Dynamic variable order: sifting of groups of variables.
//
// Two neighbouring levels are swapped in place: a node of the upper variable
// a whose children test the lower variable b becomes a node of b over two
// nodes of a, and keeps its address, its global id and its function, so that
// every handle and every parent stays valid. Children no longer referenced
// are taken out of the store at once, so the store's size is the measure of
// the order at every step. Sifting moves each group, the largest first,
// through every position and leaves it where the store was smallest.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "bddpp.h"
#include "bddpp_internal.h"

namespace {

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
  bdd_edge make(long level, bdd_edge t, bdd_edge e);

  bddpp_manager& m_;
  std::vector<std::vector<bdd_node*>> by_var_;  // by variable id: its live nodes (some may be dead)
  std::vector<std::vector<long>> order_;        // the groups in level order, each its ids in level order
  std::vector<bdd_node*> dead_;                 // taken out during the sifting, freed at its end
  std::size_t swaps_ = 0;
};

sifter::sifter(bddpp_manager& m, const std::vector<std::vector<long>>& groups) : m_(m) {
  const std::size_t count = static_cast<std::size_t>(m.nb_vars);
  by_var_.resize(count);
  m.unique_table.for_each([&](bdd_node* n) { by_var_[static_cast<std::size_t>(n->var_id)].push_back(n); });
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
    for (const long level : levels) group_of[static_cast<std::size_t>(m.id_of_index[static_cast<std::size_t>(level)])] = static_cast<long>(kept.size());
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

sifter::~sifter() {
  for (bdd_node* n : dead_) m_.internals->arena.release(n);
}

std::size_t sifter::nodes_of(std::size_t group) const {
  std::size_t total = 0;
  for (const long id : order_[group]) {
    for (const bdd_node* n : by_var_[static_cast<std::size_t>(id)]) total += n->var_id == id ? 1 : 0;
  }
  return total;
}

// Lowers the count of a node no longer referenced by a parent; a node
// nobody refers to leaves the store, and so may its children.
void sifter::release(bdd_node* n) {
  std::vector<bdd_node*> pending{n};
  while (!pending.empty()) {
    bdd_node* x = pending.back();
    pending.pop_back();
    if (x->var_id < 0) continue;
    if (--x->refs > 0 || x == m_.var_nodes[static_cast<std::size_t>(x->var_id)]) continue;
    m_.unique_table.erase(x);
    pending.push_back(x->then_node);
    pending.push_back(x->else_node);
    x->var_id = bdd_node_arena::reclaimed;
    dead_.push_back(x);
  }
}

bdd_edge sifter::make(long level, bdd_edge t, bdd_edge e) {
  if (t == e) return t;
  const long before = m_.next_global_id;
  int sign = 1;
  bdd_node* n = m_.Find_or_create_bdd_node(level, edge_sign(t), edge_sign(e), edge_node(t), edge_node(e), sign);
  if (n == nullptr) bdd_fatal({"ERROR in the BDD sifting: a node could not be made"});
  if (m_.next_global_id != before) by_var_[static_cast<std::size_t>(n->var_id)].push_back(n);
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
  std::vector<bdd_node*> nodes;
  nodes.swap(by_var_[static_cast<std::size_t>(a)]);
  std::vector<bdd_node*>& stays = by_var_[static_cast<std::size_t>(a)];
  for (bdd_node* n : nodes) {
    if (n->var_id != a) continue;  // taken out, or already moved
    bdd_node* t = n->then_node;
    bdd_node* e = n->else_node;
    const bool t_reads_b = t->var_id == b;
    const bool e_reads_b = e->var_id == b;
    if (!t_reads_b && !e_reads_b) {
      stays.push_back(n);
      continue;
    }
    const bdd_edge t_edge = make_edge(t, 1);
    const bdd_edge e_edge = make_edge(e, n->else_link_type);
    const auto high = [](bdd_edge x) { return make_edge(edge_node(x)->then_node, edge_sign(x)); };
    const auto low = [](bdd_edge x) {
      return make_edge(edge_node(x)->else_node, edge_sign(x) * edge_node(x)->else_link_type);
    };
    const bdd_edge f11 = t_reads_b ? high(t_edge) : t_edge;
    const bdd_edge f10 = t_reads_b ? low(t_edge) : t_edge;
    const bdd_edge f01 = e_reads_b ? high(e_edge) : e_edge;
    const bdd_edge f00 = e_reads_b ? low(e_edge) : e_edge;
    m_.unique_table.erase(n);
    const bdd_edge g1 = make(level + 1, f11, f01);
    const bdd_edge g0 = make(level + 1, f10, f00);
    ++edge_node(g1)->refs;
    ++edge_node(g0)->refs;
    n->var_id = b;
    n->then_node = edge_node(g1);
    n->else_node = edge_node(g0);
    n->else_link_type = edge_sign(g0);
    n->signature = bdd_node_signature(b, n->else_link_type, n->then_node, n->else_node);
    m_.unique_table.integrate(n);
    by_var_[static_cast<std::size_t>(b)].push_back(n);
    release(t);
    release(e);
  }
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
    std::size_t best = m_.unique_table.size();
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
        const std::size_t size = m_.unique_table.size();
        if (size < best) {
          best = size;
          best_p = p;
        }
        if (static_cast<double>(size) > limit() || swaps_ > max_swaps) break;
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
  // nodes taken out during the sifting are freed at its end.
  m.internals->computed.clear();
  m.internals->triples.clear();
  {
    sifter s(m, groups);
    s.sift_all(max_swaps);
  }
  m.internals->collect_above = std::max(bddpp_internals::collect_floor, 2 * m.unique_table.size());
  return m.unique_table.size();
}
