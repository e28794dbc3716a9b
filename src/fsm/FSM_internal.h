// Helpers shared by the sources of the machine and its writers.
#ifndef VORLISK_FSM_INTERNAL_H
#define VORLISK_FSM_INTERNAL_H

#include "FSM.h"
#include "bddpp.h"

#include <ostream>

#include <string>

namespace fsm_internal {

// True when `f` is a non-empty handle of `manager` (itself not null): the only
// handles the machine hands to the manager's operations.
inline bool handle_of(const bdd& f, const bddpp_manager* manager) {
  return manager != nullptr && f.manager_ref() == manager && f.node() != nullptr;
}

// Sum of products of f with the separators "+", ".", "!" of the readable
// listing; empty when f is not a handle of `manager`.
std::string readable_sop(bddpp_manager* manager, const bdd& f);

// decision_tree_put_debug on a manager that may be null (a machine built
// without one, whose trees are single leaves).
void put_debug_tree(std::ostream& os, bddpp_manager* manager, BTree<FSM_dec_node>& tree,
                    int depth);

}  // namespace fsm_internal

#endif
