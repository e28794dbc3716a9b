// Walking a diagram of the flat manager from its top: the variable of a node
// and its two cofactors, for code that rebuilds a set of states elsewhere;
// and the check that abandons a computation.
#include "bddpp_flat.h"
#include "bddpp_flat_internal.h"

#include "bddpp.h"

std::uint32_t bdd_flat_manager::top_var(const bdd_flat& f) const {
  return store_->node(f.edge()).var & ~flat_mark;
}

bdd_flat bdd_flat_manager::high(const bdd_flat& f) { return bdd_flat(this, store_->hi_of(f.edge())); }

bdd_flat bdd_flat_manager::low(const bdd_flat& f) { return bdd_flat(this, store_->lo_of(f.edge())); }

void bdd_flat_manager::abandon_if_asked() const {
  if (abandon_when_ && abandon_when_()) throw bdd_store_full{};
}
