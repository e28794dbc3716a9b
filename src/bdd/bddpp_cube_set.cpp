// Cube bit sets: conversions between cube handles and bit sets, and the
// implication walk of a diagram under a cube.
#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "bddpp.h"
#include "bddpp_cover_internal.h"
#include "bddpp_internal.h"
#include "bddpp_cube_internal.h"

namespace bdd_cover {

// The walk's result is ignored: TRUE and FALSE both leave the set empty, and a diagram that is not
// a cube leaves the literals met before the walk stopped. Each variable met must have a position
// in the space.
void bdd_to_cube(const bddpp_manager& m, const cube_space& space, const bdd& c, word* out) {
  std::fill(out, out + 2 * space.words, 0);
  for_each_cube_literal(m, c, [&](long index, int value) {
    const int p = space.pos_of_index[static_cast<std::size_t>(index)];
    if (value == 1) {
      set_pos(out, p);
    } else {
      set_neg(out, space.words, p);
    }
  });
}

bdd cube_to_bdd(bddpp_manager& m, const cube_space& space, const word* c) {
  std::vector<std::pair<long, int>> literals;
  for (int p = space.positions() - 1; p >= 0; --p) {
    const long index = space.index_of_pos[static_cast<std::size_t>(p)];
    // With both bits set the positive literal wins; with neither, the position adds no literal.
    if (has_pos(c, p)) {
      literals.emplace_back(index, 1);
    } else if (has_neg(c, space.words, p)) {
      literals.emplace_back(index, 0);
    }
  }
  return m.Bdd_cube_from_literals(std::move(literals));
}

namespace {

// The first slot of an edge in a table of mask + 1 slots (a power of two):
// the middle bits of the edge times an odd constant, where all its bits mix.
std::size_t seen_slot(bdd_edge e, std::size_t mask) {
  return static_cast<std::size_t>((static_cast<std::uint64_t>(e) * 0x9e3779b97f4a7c15ull) >> 32) & mask;
}

}  // namespace

void cube_walk::begin_seen() {
  if (++walk_ == 0) {
    std::fill(seen_walks_.begin(), seen_walks_.end(), 0u);
    walk_ = 1;
  }
  seen_count_ = 0;
}

bool cube_walk::see(bdd_edge e) {
  if (2 * (seen_count_ + 1) > seen_edges_.size()) {
    // Twice the room, with the edges of this walk placed again.
    std::vector<bdd_edge> edges(std::max<std::size_t>(64, 2 * seen_edges_.size()), 0);
    std::vector<std::uint32_t> walks(edges.size(), 0u);
    const std::size_t mask = edges.size() - 1;
    for (std::size_t k = 0; k < seen_edges_.size(); ++k) {
      if (seen_walks_[k] != walk_) continue;
      std::size_t at = seen_slot(seen_edges_[k], mask);
      while (walks[at] == walk_) at = (at + 1) & mask;
      edges[at] = seen_edges_[k];
      walks[at] = walk_;
    }
    seen_edges_.swap(edges);
    seen_walks_.swap(walks);
  }
  const std::size_t mask = seen_edges_.size() - 1;
  std::size_t at = seen_slot(e, mask);
  while (seen_walks_[at] == walk_) {
    if (seen_edges_[at] == e) return false;
    at = (at + 1) & mask;
  }
  seen_edges_[at] = e;
  seen_walks_[at] = walk_;
  ++seen_count_;
  return true;
}

bool cube_walk::implies(const word* c, const bdd& f) {
  begin_seen();
  pending_.clear();
  pending_.push_back(make_edge(f.node(), f.link_type()));
  while (!pending_.empty()) {
    const bdd_edge e = pending_.back();
    pending_.pop_back();
    const bdd_node* n = edge_node(e);
    const int sign = edge_sign(e);
    if (n == m_.one_node) {
      if (sign == -1) return false;
      continue;
    }
    if (!see(e)) continue;
    const int p = space_.pos_of_index[static_cast<std::size_t>(bdd_level(n))];
    const bdd_edge then_edge = make_edge(n->then_node, sign);
    const bdd_edge else_edge = make_edge(n->else_node, sign * n->else_link_type);
    if (p >= 0 && has_pos(c, p)) {
      pending_.push_back(then_edge);
    } else if (p >= 0 && has_neg(c, space_.words, p)) {
      pending_.push_back(else_edge);
    } else {
      pending_.push_back(else_edge);
      pending_.push_back(then_edge);
    }
  }
  return true;
}

}  // namespace bdd_cover
