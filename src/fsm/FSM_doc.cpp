// The readable listing of a machine, with its French headings. Each function
// writes one section, in the order of the listing.
#include "FSM.h"
#include "FSM_internal.h"

#include <iostream>

namespace {

// "NOM: " name, then a blank line.
void put_name(std::ostream& os, const FSM& m) {
  os << "NOM: " << m.name << '\n' << '\n';
}

// The input count, the heading "table des entrees", one row per input
// (number, name, kind word) and a blank line.
void put_inputs(std::ostream& os, const FSM& m) {
  os << "nombre d'entrees: " << m.inputs_number << '\n' << '\n';
  os << "table des entrees" << '\n';
  for (int i = 0; i < m.inputs_number; ++i) {
    os << i << " " << m.inputs[i].name << ": " << type_input_word(m.inputs[i].type) << '\n';
  }
  os << '\n';
}

// The output count, directly followed by one row per output and a blank line.
void put_outputs(std::ostream& os, const FSM& m) {
  os << "nombre de sorties: " << m.actions_number << '\n';
  for (int k = 0; k < m.actions_number; ++k) os << k << " " << m.actions[k] << '\n';
  os << '\n';
}

// The heading "table des BDDs de base", then with a manager one row per
// variable index and a blank line.
void put_variables(std::ostream& os, const FSM& m) {
  os << "table des BDDs de base" << '\n';
  if (m.manager == nullptr) return;
  for (long j = 0; j < m.vars_number && j < m.manager->nb_vars; ++j) {
    os << j << " " << m.manager->Name_var_by_index(j) << '\n';
  }
  os << '\n';
}

// The transition count, the heading "table des transitions", one row per
// transition and a blank line.
void put_transitions(std::ostream& os, const FSM& m) {
  os << "nombre de transitions: " << m.transitions_number << '\n';
  os << "table des transitions" << '\n';
  for (int j = 0; j < m.transitions_number; ++j) os << j << " " << m.transitions[j] << '\n';
  os << '\n';
}

// The state line, then for each state its number, its decision tree and a
// blank line, and a closing line feed.
void put_states(std::ostream& os, const FSM& m) {
  os << "nombre d'etats: " << m.states_number << " initial: " << m.initial_state
     << " final: " << m.final_state << '\n';
  for (int k = 0; k < m.states_number; ++k) {
    os << "etat: " << k << '\n';
    fsm_internal::put_debug_tree(os, m.manager, *m.decision_trees[k], 0);
    os << '\n' << '\n';
  }
  os << '\n';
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
