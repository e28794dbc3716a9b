// The sections of the three writers, shared by the in-memory machine and the
// streamed one.
//
// Each writer is cut into the sections of its file: a head, the pieces of one
// transition or one state, and a tail. The in-memory machine (FSM) and the
// machine streamed state by state (FSM_stream) write their files with the
// same sections; `machine_heading` gives the sections what they read of a
// machine besides its transitions and trees. Nothing outside this folder
// includes this header.
#ifndef VORLISK_FSM_SECTIONS_H
#define VORLISK_FSM_SECTIONS_H

#include "FSM.h"
#include "bddpp.h"

#include <charconv>
#include <cstddef>
#include <list>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fsm_internal {

// What the heads and tails of the three files say about a machine. It refers
// to the data of its owner (an FSM or an FSM_stream) and lives no longer.
struct machine_heading {
  bddpp_manager* manager;                   // the run's manager, not owned; may be null
  const std::string& name;                  // machine name
  const std::vector<FSM_input>& inputs;     // inputs in order
  const std::vector<std::string>& actions;  // action (output) names in order
  int vars_number;                          // variables listed by the readable listing
  int transitions_number;                   // number of transitions
  int states_number;                        // highest state number used, plus one; 0 for none
  int initial_state;                        // initial state number
  int final_state;                          // final state number; 0 for none
};

// The heading of an in-memory machine.
machine_heading heading_of(const FSM& m);

// True when `f` is a non-empty handle of `manager` (itself not null): the only
// handles the machine hands to the manager's operations.
inline bool handle_of(const bdd& f, const bddpp_manager* manager) {
  return manager != nullptr && f.manager_ref() == manager && f.node() != nullptr;
}

// Sum of products of f with the separators "+", ".", "!" of the readable
// listing; empty when f is not a handle of `manager`.
std::string readable_sop(bddpp_manager* manager, const bdd& f);

// --- the readable listing (FSM_doc.cpp) ---------------------------------------

// Name, inputs, outputs, variables, the transition count and the heading of
// the transition table.
void doc_put_head(std::ostream& os, const machine_heading& m);
// The texts of transitions' conditions and actions, kept by function: the
// states of a machine repeat the same conditions and the same actions. Each
// text is the one the writers give the function; a reference stays good until
// the next call. Texts of transitions of another manager are made each time.
class transition_texts {
 public:
  // `manager` and `actions` (the output names, in order) are the machine's.
  transition_texts(bddpp_manager* manager, const std::vector<std::string>& actions)
      : manager_(manager), actions_(actions) {}
  // The listing's text of t's condition, or of its actions: readable_sop of
  // them in t's manager.
  const std::string& readable(const FSM_transition& t, bool condition);
  // The tessel label of a condition, between double quotes: "tick" for
  // TRUE, else its sum of products with " or ", " and ", "not ".
  const std::string& label(const bdd& condition);
  // The same two texts of a condition of the machine's manager that is the
  // product of `literals` (TRUE for none), appended to `text`.
  void put_readable(std::string& text, const bdd_literal_list& literals);
  void put_label(std::string& text, const bdd_literal_list& literals);
  // The same two texts of t's condition appended to `text`: from `literals`
  // when the condition is their product (not null), else from the condition.
  void put_readable(std::string& text, const FSM_transition& t, const bdd_literal_list* literals);
  void put_label(std::string& text, const FSM_transition& t, const bdd_literal_list* literals);
  // The literal texts put_readable and put_label write a product of at
  // least one literal with.
  const bdd_literal_texts& readable_literals();
  const bdd_literal_texts& label_literals();
  // The tessel list of the numbers of t's emitted outputs, each followed by
  // a blank.
  const std::string& emitted(const FSM_transition& t);
  // With `share`, the cover made for the listing's text of a condition is
  // kept for its label, asked next: a machine written in both formats makes
  // each cover once.
  void share_covers(bool share) { share_covers_ = share; }

 private:
  struct table {
    std::unordered_map<bdd, std::string, bdd_hash> known;
    std::size_t hits = 0;  // since `known` was last emptied
    bool keep = true;      // false once the texts proved not to repeat
    std::string scratch;   // the last text made when none is kept
  };
  // The text of f in `texts`, made by `make` when it is not kept there; it is
  // kept only when `keepable`.
  template <class Make>
  const std::string& kept(table& texts, const bdd& f, bool keepable, Make make);
  // The sum of products of f, a handle of the manager, with these
  // separators, as the manager prints it (mode 1); the cover made is kept
  // when `keep`, and one kept for f is taken.
  std::string sop_text(const bdd& f, const char* or_sep, const char* and_sep, const char* not_open, bool keep);

  bddpp_manager* manager_;
  const std::vector<std::string>& actions_;
  table readable_;
  table readable_actions_;
  table label_;
  table emitted_;
  std::string readable_true_;                           // readable_sop of TRUE, once made
  std::optional<bdd_literal_texts> readable_literals_;  // literal texts of the listing, once made
  std::optional<bdd_literal_texts> label_literals_;     // literal texts of the tessel labels, once made
  bool share_covers_ = false;
  bdd cover_of_;  // the function whose cover is kept; empty for none
  std::list<bdd> cover_;
};

// Writes `text` on `os` and empties it.
inline void put_text(std::ostream& os, std::string& text) {
  os.write(text.data(), static_cast<std::streamsize>(text.size()));
  text.clear();
}
// The same once `text` is large: texts are gathered in strings and written
// by large pieces (a state may have hundreds of thousands of transitions).
inline void put_when_large(std::ostream& os, std::string& text) {
  if (text.size() >= (std::size_t{1} << 16)) put_text(os, text);
}

// The decimal digits of n, appended to `text`.
inline void put_number(std::string& text, long n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  text.append(digits, static_cast<std::size_t>(end - digits));
}

// Row `number` of the transition table from `pre` to `post`, appended to
// `line`: `put_condition(line)` appends the text of its condition, then
// `put_actions(line)` that of its actions.
template <class PutCondition, class PutActions>
void doc_put_row(std::string& line, int number, int pre, int post, PutCondition put_condition, PutActions put_actions) {
  put_number(line, number);
  line += " (";
  put_number(line, pre);
  line += ',';
  put_number(line, post);
  line += ',';
  put_condition(line);
  line += ',';
  put_actions(line);
  line += ")\n";
}

// Row `number` of the transition table, appended to `text`. `literals`, when
// given, are those of t's condition, a product of the machine's manager:
// they stand for the condition, which may then be an empty handle.
void doc_put_transition(std::string& text, int number, const FSM_transition& t, transition_texts& texts,
                        const bdd_literal_list* literals = nullptr);
// The blank line that ends the transition table and the state line.
void doc_put_states_heading(std::ostream& os, const machine_heading& m);
// The number of a state, its decision tree and a blank line.
void doc_put_state(std::ostream& os, bddpp_manager* manager, int state, BTree<FSM_dec_node>& tree);
// The closing line feed.
void doc_put_end(std::ostream& os);

// --- the OC5 automaton (FSM_oc5.cpp) ------------------------------------------

// Texts and numbers of the signals, found once from the inputs and outputs
// and read by the sections.
struct oc5_tables {
  std::vector<std::string> action_texts;    // by action number: "present: ", "output: ", ...
  std::vector<std::string> variable_texts;  // by OC5 variable number
  std::vector<long> input_variables;        // by input: its first OC5 variable number
  std::vector<long> signal_map;             // by BDD variable index: signal number, 0 when none
};

oc5_tables oc5_make_tables(const machine_heading& m);
// Header, signals, variables, actions and the head of the state section.
void oc5_put_head(std::ostream& os, const machine_heading& m, const oc5_tables& tables);
// The number of a state and its decision tree, then a blank line.
void oc5_put_state(std::ostream& os, int state, BTree<FSM_dec_node>& tree, const oc5_tables& tables);
// The end of the state section and of the module.
void oc5_put_end(std::ostream& os);

// --- the tessel automaton (FSM_tessel.cpp) ------------------------------------

// Every section up to the transitions, and their initial line.
void tessel_put_head(std::ostream& os, const machine_heading& m);
// The line of transition `number` from `pre` to `post` without its end,
// appended to `line`, as tessel_put_transition writes it: `put_label(line)`
// appends the label of its condition, then `put_emitted(line)` the list of
// its emitted outputs.
template <class PutLabel, class PutEmitted>
void tessel_put_line(std::string& line, int number, int pre, int post, PutLabel put_label, PutEmitted put_emitted) {
  // The format numbers states from 0 (widened so that no number can overflow).
  if (number > 0) line += ",\n";
  line += "From: ";
  put_number(line, static_cast<long>(pre) - 1);
  line += " To: ";
  put_number(line, static_cast<long>(post) - 1);
  line += " By: 2.0, 0.0 2.0,2.0 : 2.0 1.0 ";
  put_label(line);
  line += " / ";
  put_emitted(line);
}

// The line of transition `number` without its end, appended to `text`: for a
// number above 0 the end of the line before it (",") comes first. `literals`
// as for doc_put_transition.
void tessel_put_transition(std::string& text, transition_texts& texts, int number, const FSM_transition& t,
                           const bdd_literal_list* literals = nullptr);
// The end of the last transition line (";"), when there is one, and a line feed.
void tessel_put_end(std::ostream& os, int transitions_number);

}  // namespace fsm_internal

#endif
