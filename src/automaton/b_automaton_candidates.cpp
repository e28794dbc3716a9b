// The candidate classes of the class search: a candidate made from a
// function, and the function of a candidate made from its literals.
#include "b_automaton_candidates.h"

namespace automaton_internal {

candidate::candidate(bddpp_manager* manager, bdd f, bool traced) : cls(std::move(f)) {
  product = manager->Bdd_cube_literal_list(cls, literals);
  if (!product) literals.clear();
  if (traced) text = manager->Print_sop_to_String("+", ".", "!", "", cls, 2);
}

const bdd& candidate::function(bddpp_manager* manager) {
  if (cls.node() == nullptr) cls = manager->Bdd_cube_from_literals(literals);
  return cls;
}

}  // namespace automaton_internal
