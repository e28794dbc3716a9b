// Printing a state's decision tree: the readable listing's nested
// if/then/else blocks and the OC5 tree, both through a walk
// (FSM_tree_walk.h).
#include "FSM.h"
#include "FSM_tree_walk.h"

#include <ostream>
#include <string>
#include <vector>

namespace fsm_internal {

void report_overlap(int state, int target, int previous) {
  vorlisk::report_line("ERREUR DANS 'decision_tree_construction:");
  vorlisk::report_line("   BDDS NON DISJONCTIFS !");
  vorlisk::report_line("transition (" + std::to_string(state) + "," + std::to_string(target) +
                       ") vis a vis de la transition (" + std::to_string(state) + "," + std::to_string(previous) + ")");
  vorlisk::report_line("");
}

void put_debug_tree(std::ostream& os, bddpp_manager* manager, BTree<FSM_dec_node>& tree, int depth) {
  built_walk walk{tree};
  put_debug_tree_walk(os, manager, walk, depth);
}

// A node without actions has none; its empty handle is still converted, so
// the engine reports it on standard error.
void put_oc5_actions(std::string& text, const FSM_dec_node& item, const std::vector<long>& map,
                     std::vector<int>& literals) {
  bddpp_manager* const manager = item.manager;
  const bdd& actions = item.actions;
  if (manager == nullptr) return;
  if (actions.node() != nullptr) {
    // A handle of another manager or TRUE (which names no output) has no
    // literal vector here.
    if (actions.manager_ref() != manager || manager->Bdd_is_tautology(actions, 1)) return;
  }
  // The conversion writes every entry of the vector itself.
  if (literals.size() < static_cast<std::size_t>(manager->nb_vars) + 1) {
    literals.resize(static_cast<std::size_t>(manager->nb_vars) + 1, 2);
  }
  manager->Bdd_to_literals(actions, literals.data());
  if (actions.node() == nullptr) return;  // no literal: the conversion only reported the handle
  for (long i = 0; i < manager->nb_vars; ++i) {
    if (literals[i] == 1) {
      text += std::to_string(i < static_cast<long>(map.size()) ? map[i] : 0);
      text += ' ';
    }
  }
}

}  // namespace fsm_internal

void decision_tree_put_debug(std::ostream& os, bddpp_manager& manager, BTree<FSM_dec_node>& tree, int depth) {
  fsm_internal::put_debug_tree(os, &manager, tree, depth);
}

void decision_tree_put_OC5(std::ostream& os, BTree<FSM_dec_node>& tree, const std::vector<long>& map) {
  fsm_internal::built_walk walk{tree};
  fsm_internal::put_oc5_walk(os, walk, map);
}
