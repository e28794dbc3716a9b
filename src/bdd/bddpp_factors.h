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

#include <unordered_map>
#include <vector>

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
  void forget() { memo_.clear(); }

 private:
  const std::vector<bdd>& factors_rec(const bdd& f);

  bddpp_manager& m_;
  std::unordered_map<bdd, std::vector<bdd>, bdd_hash> memo_;
};

#endif
