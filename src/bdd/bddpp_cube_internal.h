// Walks along the single path of a cube, shared by the sources of the BDD
// engine that read cubes (tests, literal vectors, text, cube bit sets);
// nothing outside src/bdd includes this header.
#ifndef VORLISK_BDDPP_CUBE_INTERNAL_H
#define VORLISK_BDDPP_CUBE_INTERNAL_H

#include "bddpp.h"
#include "bddpp_internal.h"

// Walks down sign.[n] as along the path of a cube of m, top to bottom:
// calls visit(index, value) for each literal, in index order (value 1 for a
// positive literal, 0 for a negative one). A node is on the path of a cube
// when one of its children is the constant FALSE; the walk goes on through
// the other one. Returns 0 at the first node that is not (or that is null,
// foreign to m or of an unknown variable), else the sign reached at the
// constant node: 1 for a cube, -1 only on a diagram that is not reduced. The
// constants are cubes without literals. The walk is a loop: no recursion,
// whatever the number of literals.
template <class Visit>
int for_each_cube_literal(const bddpp_manager& m, int sign, const bdd_node* n, Visit&& visit) {
  if (n == nullptr) return 0;
  while (n != m.one_node) {
    const long index = bdd_level(n);
    if (n->manager != &m || index < 0 || index >= m.nb_vars) return 0;
    if (n->then_node == m.one_node && sign == -1) {
      visit(index, 0);
      sign *= n->else_link_type;
      n = n->else_node;
    } else if (n->else_node == m.one_node && sign * n->else_link_type == -1) {
      visit(index, 1);
      n = n->then_node;
    } else {
      return 0;
    }
    if (n == nullptr) return 0;
  }
  return sign;
}

template <class Visit>
int for_each_cube_literal(const bddpp_manager& m, const bdd& c, Visit&& visit) {
  return for_each_cube_literal(m, c.link_type(), c.node(), visit);
}

#endif
