// The readable listing of a machine, with its French headings. Each function
// writes one section, in the order of the listing; std::endl writes every
// line feed with its flush.
#include "FSM.h"
#include "FSM_internal.h"

#include <iostream>

namespace {

// "NOM: " name, then a blank line.
void put_name(std::ostream& os, const FSM& m) {
  os << "NOM: " << m.name << std::endl << std::endl;
}

// The input count, the heading "table des entrees", one row per input
// (number, name, kind word) and a blank line.
void put_inputs(std::ostream& os, const FSM& m) {
  os << "nombre d'entrees: " << m.inputs_number << std::endl << std::endl;
  os << "table des entrees" << std::endl;
  for (int i = 0; i < m.inputs_number; ++i) {
    os << i << " " << m.inputs[i].name << ": " << type_input_word(m.inputs[i].type) << std::endl;
  }
  os << std::endl;
}

// The output count, directly followed by one row per output and a blank line.
void put_outputs(std::ostream& os, const FSM& m) {
  os << "nombre de sorties: " << m.actions_number << std::endl;
  for (int k = 0; k < m.actions_number; ++k) os << k << " " << m.actions[k] << std::endl;
  os << std::endl;
}

// The heading "table des BDDs de base", then with a manager one row per
// variable index and a blank line.
void put_variables(std::ostream& os, const FSM& m) {
  os << "table des BDDs de base" << std::endl;
  if (m.manager == nullptr) return;
  for (long j = 0; j < m.vars_number && j < m.manager->nb_vars; ++j) {
    os << j << " " << m.manager->Name_var_by_index(j) << std::endl;
  }
  os << std::endl;
}

// The transition count, the heading "table des transitions", one row per
// transition and a blank line.
void put_transitions(std::ostream& os, const FSM& m) {
  os << "nombre de transitions: " << m.transitions_number << std::endl;
  os << "table des transitions" << std::endl;
  for (int j = 0; j < m.transitions_number; ++j) os << j << " " << m.transitions[j] << std::endl;
  os << std::endl;
}

// The state line, then for each state its number, its decision tree and a
// blank line, and a closing line feed.
void put_states(std::ostream& os, const FSM& m) {
  os << "nombre d'etats: " << m.states_number << " initial: " << m.initial_state
     << " final: " << m.final_state << std::endl;
  for (int k = 0; k < m.states_number; ++k) {
    os << "etat: " << k << std::endl;
    fsm_internal::put_debug_tree(os, m.manager, *m.decision_trees[k], 0);
    os << std::endl << std::endl;
  }
  os << std::endl;
}

}  // namespace

std::ostream& operator<<(std::ostream& os, const FSM& m) {
  put_name(os, m);
  put_inputs(os, m);
  put_outputs(os, m);
  put_variables(os, m);
  put_transitions(os, m);
  put_states(os, m);
  return os;
}
