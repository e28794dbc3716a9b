// The tessel automaton format: boolean inputs and outputs, one named state
// per state number and one labelled line per transition of the flat array.
// Each function writes one section, in the order of the file.
//
// The format numbers states from 0, so machine state m is written m-1.
#include "FSM.h"
#include "FSM_sections.h"

#include <iostream>

using fsm_internal::machine_heading;

namespace {

// A machine state number in the format's numbering (widened so that no
// number can overflow).
long tessel_state(int state) { return static_cast<long>(state) - 1; }

// Name, type and the input list, each section closed by ";".
void put_header(std::ostream& os, const machine_heading& m) {
  os << "Name: " << m.name << " : 0;" << '\n';
  os << "Type: " << '\n';
  os << "bool" << '\n';
  os << ";" << '\n' << '\n';
}

// Entries "name: bool" separated by "," and a line feed.
void put_inputs(std::ostream& os, const machine_heading& m) {
  os << "Input: ";
  for (std::size_t i = 0; i < m.inputs.size(); ++i) {
    if (i > 0) os << "," << '\n';
    os << m.inputs[i].name << ": bool";
  }
  os << ";" << '\n' << '\n';
}

// Entries "name: bool" separated by ", " and a line feed; a single line
// feed closes the list.
void put_outputs(std::ostream& os, const machine_heading& m) {
  os << "Output: ";
  for (std::size_t k = 0; k < m.actions.size(); ++k) {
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
void put_states(std::ostream& os, const machine_heading& m) {
  os << "Star: " << '\n';
  for (int s = 0; s < m.states_number; ++s) {
    os << "NS: \"state" << s << "\" 1 1 : -1 : " << (s + 1 < m.states_number ? "," : ";") << '\n';
  }
  os << '\n';
}

}  // namespace

namespace fsm_internal {

void tessel_put_head(std::ostream& os, const machine_heading& m) {
  put_header(os, m);
  put_inputs(os, m);
  put_empty_section(os, "Sensor");
  put_outputs(os, m);
  for (const char* heading : {"Local", "Variable", "Run", "Function", "Constant"}) {
    put_empty_section(os, heading);
  }
  put_states(os, m);
  os << "Transition:" << '\n';
  os << "From: -1  To: " << tessel_state(m.initial_state) << " By: 0.0, 0.0 : 0.0 0.0 \"\" / ," << '\n';
}

// A transition line gives its label and the numbers of its emitted outputs;
// every line but the last ends with ",".
void tessel_put_transition(std::string& line, transition_texts& texts, int number, const FSM_transition& t,
                           const bdd_literal_list* literals) {
  tessel_put_line(
      line, number, t.pre_state, t.post_state, [&](std::string& text) { texts.put_label(text, t, literals); },
      [&](std::string& text) { text += texts.emitted(t); });
}

void tessel_put_end(std::ostream& os, int transitions_number) {
  if (transitions_number > 0) os << ";" << '\n';
  os << '\n';
}

}  // namespace fsm_internal

std::ostream& FSM::SCT_put(std::ostream& os) const {
  fsm_internal::tessel_put_head(os, fsm_internal::heading_of(*this));
  fsm_internal::transition_texts texts(manager, actions);
  std::string lines;
  for (int j = 0; j < transitions_number; ++j) {
    fsm_internal::tessel_put_transition(lines, texts, j, transitions[j]);
    fsm_internal::put_when_large(os, lines);
  }
  fsm_internal::put_text(os, lines);
  fsm_internal::tessel_put_end(os, transitions_number);
  return os;
}
