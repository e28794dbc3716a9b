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

inline bool operator==(const bdd_isop_literal& a, const bdd_isop_literal& b) {
  return a.index == b.index && a.value == b.value;
}

// The cubes of an irredundant sum of products of f: none for FALSE, one
// empty cube for TRUE. Each cube lists its literals by increasing index.
// Only reads and builds diagrams of f's manager.
std::vector<bdd_isop_cube> Bdd_isop(bddpp_manager& manager, const bdd& f);

// The same for many functions of one manager: the covers of the intervals
// met on the way are kept from one function to the next (up to a bound),
// since the functions of one machine share much of their structure.
class bdd_isop_maker {
 public:
  explicit bdd_isop_maker(bddpp_manager& manager);
  bdd_isop_maker(const bdd_isop_maker&) = delete;
  bdd_isop_maker& operator=(const bdd_isop_maker&) = delete;
  ~bdd_isop_maker();
  std::vector<bdd_isop_cube> cubes(const bdd& f);

 private:
  struct builder;
  std::unique_ptr<builder> builder_;
};

#endif
