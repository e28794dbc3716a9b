// The readable listing of a machine, with its French headings. Each function
// writes one section, in the order of the listing.
#include "FSM.h"
#include "FSM_sections.h"
#include "FSM_tree_internal.h"

#include <iostream>

using fsm_internal::machine_heading;

namespace {

// "NOM: " name, then a blank line.
void put_name(std::ostream& os, const machine_heading& m) { os << "NOM: " << m.name << '\n' << '\n'; }

// The input count, the heading "table des entrees", one row per input
// (number, name, kind word) and a blank line.
void put_inputs(std::ostream& os, const machine_heading& m) {
  const int inputs_number = static_cast<int>(m.inputs.size());
  os << "nombre d'entrees: " << inputs_number << '\n' << '\n';
  os << "table des entrees" << '\n';
  for (int i = 0; i < inputs_number; ++i) {
    os << i << " " << m.inputs[i].name << ": " << type_input_word(m.inputs[i].type) << '\n';
  }
  os << '\n';
}

// The output count, directly followed by one row per output and a blank line.
void put_outputs(std::ostream& os, const machine_heading& m) {
  const int actions_number = static_cast<int>(m.actions.size());
  os << "nombre de sorties: " << actions_number << '\n';
  for (int k = 0; k < actions_number; ++k) os << k << " " << m.actions[k] << '\n';
  os << '\n';
}

// The heading "table des BDDs de base", then with a manager one row per
// variable index and a blank line.
void put_variables(std::ostream& os, const machine_heading& m) {
  os << "table des BDDs de base" << '\n';
  if (m.manager == nullptr) return;
  for (long j = 0; j < m.vars_number && j < m.manager->nb_vars; ++j) {
    os << j << " " << m.manager->Name_var_by_index(j) << '\n';
  }
  os << '\n';
}

}  // namespace

namespace fsm_internal {

// The transition section is the count, the heading "table des transitions",
// one row per transition and a blank line; the state section is the state
// line, then for each state its number, its decision tree and a blank line,
// and a closing line feed.
void doc_put_head(std::ostream& os, const machine_heading& m) {
  put_name(os, m);
  put_inputs(os, m);
  put_outputs(os, m);
  put_variables(os, m);
  os << "nombre de transitions: " << m.transitions_number << '\n';
  os << "table des transitions" << '\n';
}

// The row as the transition prints itself, built whole, then written at once.
void doc_put_transition(std::string& line, int number, const FSM_transition& t, transition_texts& texts,
                        const bdd_literal_list* literals) {
  doc_put_row(
      line, number, t.pre_state, t.post_state, [&](std::string& text) { texts.put_readable(text, t, literals); },
      [&](std::string& text) { text += texts.readable(t, false); });
}

void doc_put_states_heading(std::ostream& os, const machine_heading& m) {
  os << '\n';
  os << "nombre d'etats: " << m.states_number << " initial: " << m.initial_state << " final: " << m.final_state << '\n';
}

void doc_put_state(std::ostream& os, bddpp_manager* manager, int state, BTree<FSM_dec_node>& tree) {
  os << "etat: " << state << '\n';
  put_debug_tree(os, manager, tree, 0);
  os << '\n' << '\n';
}

void doc_put_end(std::ostream& os) { os << '\n'; }

}  // namespace fsm_internal

std::ostream& operator<<(std::ostream& os, const FSM& m) {
  const machine_heading heading = fsm_internal::heading_of(m);
  fsm_internal::doc_put_head(os, heading);
  fsm_internal::transition_texts texts(m.manager, m.actions);
  std::string rows;
  for (int j = 0; j < m.transitions_number; ++j) {
    fsm_internal::doc_put_transition(rows, j, m.transitions[j], texts);
    fsm_internal::put_when_large(os, rows);
  }
  fsm_internal::put_text(os, rows);
  fsm_internal::doc_put_states_heading(os, heading);
  for (int k = 0; k < m.states_number; ++k) {
    fsm_internal::doc_put_state(os, m.manager, k, *m.decision_trees[k]);
  }
  fsm_internal::doc_put_end(os);
  return os;
}
