// The finest decomposition of a function into a product of functions of
// pairwise disjoint sets of variables.
//
// Such a decomposition is unique: when f is g(X).h(Y) with X and Y disjoint,
// g and h are the projections of f on X and on Y, and two decompositions
// always have a common finer one. A product of functions of disjoint
// variables therefore decomposes into the factors of its members, and an
// irredundant cover of it is the product of irredundant covers of its
// factors: the cubes of one factor combined with those of the others.
#ifndef VORLISK_BDDPP_FACTORS_H
#define VORLISK_BDDPP_FACTORS_H

#include "bddpp.h"

#include <deque>
#include <unordered_map>
#include <vector>

// The product of functions of pairwise disjoint variables, such as the
// factors above, made from the one with the lowest top variable up: a
// factor whose variables all lie above the product so far (a literal of a
// wide product, say) then costs only its own nodes, where multiplying from
// the top would walk the whole product at each factor. TRUE for none.
bdd Bdd_product_of_factors(bddpp_manager& manager, const std::vector<bdd>& factors);

class bdd_factor_maker {
 public:
  explicit bdd_factor_maker(bddpp_manager& manager);
  bdd_factor_maker(const bdd_factor_maker&) = delete;
  bdd_factor_maker& operator=(const bdd_factor_maker&) = delete;

  // The factors of f: none for TRUE, f itself for FALSE. Their product is f,
  // their supports are pairwise disjoint, none is constant and none is itself
  // such a product; they are ordered by their top variable. The decompositions
  // of the sub-diagrams met are kept for the next calls (up to a bound).
  std::vector<bdd> factors(const bdd& f);
  // Drops the decompositions kept, so that their diagrams can be collected.
  void forget() {
    memo_.clear();
    cells_.clear();
  }

 private:
  // A list of factors in increasing order of their top variables. Lists
  // share their tails: the factors of x.g are the literal x in front of the
  // list of g, so a product of n literals takes n cells, not n^2 / 2.
  struct cell {
    bdd factor;
    long top;          // index of the factor's top variable
    const cell* next;  // the factors after it; null at the end
  };
  const cell* push(const bdd& factor, long top, const cell* next);
  // The list of f, neither TRUE nor FALSE, and of every sub-diagram below.
  const cell* list_of(const bdd& f);
  // The list of f, neither TRUE nor FALSE, from those of its cofactors.
  const cell* combined(const bdd& f);

  bddpp_manager& m_;
  std::deque<cell> cells_;  // every cell of the kept lists (addresses never move)
  std::unordered_map<bdd, const cell*, bdd_hash> memo_;
};

#endif
