// Helpers shared by the two readers' model building (equation_blif.cpp and
// the -full reader); nothing outside src/blif includes this header.
#ifndef VORLISK_BLIF_INTERNAL_H
#define VORLISK_BLIF_INTERNAL_H

#include "bddpp.h"

// The function of a cover, made row by row: the sum of its ON rows, or the
// complement of the sum of its OFF rows when it has only OFF rows (a cover
// that mixes both is the sum of its ON rows). Without rows it is FALSE.
class cover_function {
 public:
  explicit cover_function(bddpp_manager& manager);
  // Adds the row whose input plane is `cube`, an OFF row when `off_row`.
  void add_row(const bdd& cube, bool off_row);
  bdd function() const;

 private:
  bddpp_manager& manager_;
  bdd on_;
  bdd off_;
  bool has_on_ = false;
  bool has_off_ = false;
};

#endif
