// Helpers shared by the two readers' model building (equation_blif.cpp and
// the -full reader); nothing outside src/blif includes this header.
#ifndef VORLISK_BLIF_INTERNAL_H
#define VORLISK_BLIF_INTERNAL_H

#include "bddpp.h"

#include <cstddef>
#include <utility>
#include <vector>

// The function of a cover, made row by row: the sum of its ON rows, or the
// complement of the sum of its OFF rows when it has only OFF rows (a cover
// that mixes both is the sum of its ON rows). Without rows it is FALSE.
//
// A sum is kept as partial sums of 1, 2, 4, ... rows, a new row joining the
// partial sums of its own size as a binary counter carries: each row takes
// part in about log n disjunctions of operands of like sizes, where adding
// each row to the sum of all the rows before it would cost n disjunctions
// with a diagram that keeps growing. Diagrams no longer needed go at the
// manager's safe points, one after each row.
class cover_function {
 public:
  explicit cover_function(bddpp_manager& manager);
  // Adds the row whose input plane is `cube`, an OFF row when `off_row`.
  void add_row(const bdd& cube, bool off_row);
  bdd function() const;

 private:
  // The partial sums of one kind of row, with their numbers of rows, from
  // the largest to the smallest.
  using partial_sums = std::vector<std::pair<bdd, std::size_t>>;
  void add_to(partial_sums& sums, const bdd& cube);
  bdd sum_of(const partial_sums& sums) const;

  bddpp_manager& manager_;
  partial_sums on_;
  partial_sums off_;
};

#endif
