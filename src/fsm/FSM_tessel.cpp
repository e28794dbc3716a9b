// The tessel automaton format: boolean inputs and outputs, one named state
// per state number and one labelled line per transition of the flat array.
// Each function writes one section, in the order of the file.
//
// The format numbers states from 0, so machine state m is written m-1.
#include "FSM.h"
#include "FSM_internal.h"

#include <iostream>

using fsm_internal::handle_of;

namespace {

// A machine state number in the format's numbering (widened so that no
// number can overflow).
long tessel_state(int state) { return static_cast<long>(state) - 1; }

// Name, type and the input list, each section closed by ";".
void put_header(std::ostream& os, const FSM& m) {
  os << "Name: " << m.name << " : 0;" << '\n';
  os << "Type: " << '\n';
  os << "bool" << '\n';
  os << ";" << '\n' << '\n';
}

// Entries "name: bool" separated by "," and a line feed.
void put_inputs(std::ostream& os, const FSM& m) {
  os << "Input: ";
  for (int i = 0; i < m.inputs_number; ++i) {
    if (i > 0) os << "," << '\n';
    os << m.inputs[i].name << ": bool";
  }
  os << ";" << '\n' << '\n';
}

// Entries "name: bool" separated by ", " and a line feed; a single line
// feed closes the list.
void put_outputs(std::ostream& os, const FSM& m) {
  os << "Output: ";
  for (int k = 0; k < m.actions_number; ++k) {
    if (k > 0) os << ", " << '\n';
    os << m.actions[k] << ": bool";
  }
  os << ";" << '\n';
}

// A section the machine has nothing for: its heading and ";".
void put_empty_section(std::ostream& os, const char* heading) {
  os << heading << ": " << '\n';
  os << ";" << '\n' << '\n';
}

// One line per state number, the last ending with ";", then a line feed.
void put_states(std::ostream& os, const FSM& m) {
  os << "Star: " << '\n';
  for (int s = 0; s < m.states_number; ++s) {
    os << "NS: \"state" << s << "\" 1 1 : -1 : " << (s + 1 < m.states_number ? "," : ";")
       << '\n';
  }
  os << '\n';
}

// The label of a condition: "tick" for TRUE, else its sum of products with
// " or ", " and ", "not ".
void put_label(std::ostream& os, const FSM& m, const bdd& condition) {
  os << "\"";
  if (handle_of(condition, m.manager)) {
    if (m.manager->Bdd_is_tautology(condition, 1)) {
      os << "tick";
    } else {
      m.manager->Print_sop(" or ", " and ", "not ", "", os, condition, 1);
    }
  }
  os << "\"";
}

// The initial line, then one line per transition with its label and the
// numbers of its emitted outputs, the last ending with ";", then a line feed.
void put_transitions(std::ostream& os, const FSM& m) {
  os << "Transition:" << '\n';
  os << "From: -1  To: " << tessel_state(m.initial_state) << " By: 0.0, 0.0 : 0.0 0.0 \"\" / ,"
     << '\n';
  for (int j = 0; j < m.transitions_number; ++j) {
    const FSM_transition& t = m.transitions[j];
    os << "From: " << tessel_state(t.pre_state) << " To: " << tessel_state(t.post_state)
       << " By: 2.0, 0.0 2.0,2.0 : 2.0 1.0 ";
    put_label(os, m, t.expression_trans);
    os << " / ";
    for (const long k : t.get_ident_actions_list(m.actions_number, m.actions.data())) {
      os << k << " ";
    }
    os << (j + 1 < m.transitions_number ? "," : ";") << '\n';
  }
  os << '\n';
}

}  // namespace

std::ostream& FSM::SCT_put(std::ostream& os) const {
  put_header(os, *this);
  put_inputs(os, *this);
  put_empty_section(os, "Sensor");
  put_outputs(os, *this);
  for (const char* heading : {"Local", "Variable", "Run", "Function", "Constant"}) {
    put_empty_section(os, heading);
  }
  put_states(os, *this);
  put_transitions(os, *this);
  return os;
}
