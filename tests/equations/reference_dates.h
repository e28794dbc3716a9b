// Test-only reference for dating: the recursive propagations exactly as the
// dating rules state them, run on copies of a wood's dates so that the wood
// itself is left alone. Small networks only (it recurses).
#ifndef VORLISK_TESTS_REFERENCE_DATES_H
#define VORLISK_TESTS_REFERENCE_DATES_H

#include "Bddexpression.h"

#include <list>
#include <vector>

namespace wood_test {

struct reference_dating {
  long result = 0;         // what compute_dates returns
  std::vector<int> early;  // by slot; 0 where no equation
  std::vector<int> late;   // by slot below nb_bdd_vars
  int nb_level = 0;
  std::list<int> earliest;  // the orders and the cycle report on these dates
  std::list<int> latest;
  std::list<int> loops;
};

// What dating `wood` in its present state gives.
reference_dating reference_dates(const Bddexpressionwood& wood);

}  // namespace wood_test

#endif
