// Irredundant sums of products of a function, computed on its diagram by
// the recursive construction that splits the function on its top variable,
// covers the part that needs the negative literal, the part that needs the
// positive literal, and covers the rest with cubes free of that variable.
// Every cube of the result implies the function, their disjunction is the
// function, and no cube can be dropped nor lose a literal's worth of
// coverage to the others.
#ifndef VORLISK_BDDPP_ISOP_H
#define VORLISK_BDDPP_ISOP_H

#include "bddpp.h"

#include <vector>

// One literal of a cube: the variable at position `index` of the order, with
// `value` 1 for the positive and 0 for the negative literal.
struct bdd_isop_literal {
  long index;
  int value;
};

// A cube as its literals in increasing variable index; empty for TRUE.
using bdd_isop_cube = std::vector<bdd_isop_literal>;

// The cubes of an irredundant sum of products of f: none for FALSE, one
// empty cube for TRUE. Each cube lists its literals by increasing index.
// Only reads and builds diagrams of f's manager.
std::vector<bdd_isop_cube> Bdd_isop(bddpp_manager& manager, const bdd& f);

#endif
