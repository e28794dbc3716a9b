// Functions under a care set, and functions carried from one manager to
// another.
//
// - `Bdd_constrain` is the generalised cofactor of f by a care set c: a
//   function equal to f wherever c is 1, and, at a point where c is 0, the
//   value of f at the point of c nearest to it in the variable order. Every
//   function is mapped through the same nearest point, so the constrained
//   functions of a partition of the space are again a partition of the whole
//   space, and (f AND g) constrained is f constrained AND g constrained: the
//   conditions of a machine constrained by the care set of its state still
//   leave exactly one transition for every input value.
// - `Bdd_transfer` rebuilds a function of one manager in another, each
//   variable given its index in the target; `Bdd_from_flat` does the same
//   for a function of a flat manager (bddpp_flat.h). Both build the result
//   by if-then-else, so the two orders need not agree.
#ifndef VORLISK_BDDPP_CARE_H
#define VORLISK_BDDPP_CARE_H

#include "bddpp.h"
#include "bddpp_flat.h"

#include <cstdint>
#include <vector>

// f constrained by `care` (both of `m`): f where care is 1, the value at the
// nearest point of care elsewhere. FALSE when f AND care is FALSE; f itself
// when care is TRUE. A FALSE care gives FALSE.
bdd Bdd_constrain(bddpp_manager& m, const bdd& f, const bdd& care);

// The function f of manager `from` in manager `to`: the variable at index i
// of `from` becomes the variable at index `index_in_to[i]` of `to`. Returns
// a null handle when f reads a variable whose entry is missing or negative.
bdd Bdd_transfer(bddpp_manager& to, bddpp_manager& from, const bdd& f, const std::vector<long>& index_in_to);

// The function f of the flat manager `from` in manager `to`: the variable of
// id k becomes the variable at index `index_in_to[k]` of `to`. Returns a null
// handle when f reads a variable whose entry is missing or negative.
bdd Bdd_from_flat(bddpp_manager& to, bdd_flat_manager& from, const bdd_flat& f, const std::vector<long>& index_in_to);

#endif
