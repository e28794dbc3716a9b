// Cube bit sets: conversions between cube handles and bit sets, and the
// implication walk of a diagram under a cube.
#include <algorithm>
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

// Looks for a path that agrees with c and ends at FALSE; c implies f when there is none. For f =
// a.b and c = a, the walk takes the then branch of a, finds b free, and b's inverse else link
// reaches FALSE.
bool cube_walk::implies(const word* c, const bdd& f) {
  seen_.clear();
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
    // Edges are remembered rather than nodes: a node walked with one sign must still be walked
    // with the other.
    if (!seen_.insert(e).second) continue;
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
