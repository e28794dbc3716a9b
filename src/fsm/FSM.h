// The explicit finite state machine and its writers.
//
// `FSM_input` is one typed input, `FSM_transition` one explicit transition:
// source and target state numbers, a condition on the inputs and the product
// of the emitted outputs, both as BDDs of the run's single manager. `FSM` is
// the whole machine: it owns copies of its inputs, action names and
// transitions, and one decision tree per state number (`FSM_dec_node` items),
// built by its constructor. States are numbered from 1; number 0 is no state
// (a leaf without transition, the sink of the OC5 format).
//
// The machine never owns the manager, and every handle it holds must be gone
// before the manager is destroyed.
//
// Three writers print the machine: the readable listing (`operator<<`), the
// OC5 automaton (`OC5_put`) and the tessel automaton (`SCT_put`). They end
// their lines with '\n' and never flush: the owner of the stream decides when
// its bytes go out. Numbers are plain decimal.
//
// Diagnostics go to standard error, one line each; the operation then
// returns its neutral value ("?", the tree of state 0, an empty list).
#ifndef VORLISK_FSM_H
#define VORLISK_FSM_H

#include "bddpp.h"
#include "bin_tree.h"

#include <iterator>
#include <list>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

// --- list utilities ----------------------------------------------------------

// A new array holding the elements of `list` in order.
template <class T>
std::vector<T> array_convert(const std::list<T>& list) {
  return std::vector<T>(list.begin(), list.end());
}

// car and cdr: for users of the machine outside the run; no code of the run
// calls them.
// The first element of `list`; callers pass non-empty lists only.
template <class T>
T car(const std::list<T>& list) {
  return list.front();
}

// A copy of `list` without its first element; empty for an empty list.
template <class T>
std::list<T> cdr(const std::list<T>& list) {
  if (list.empty()) return std::list<T>();
  return std::list<T>(std::next(list.begin()), list.end());
}

// --- inputs --------------------------------------------------------------------

// Kind of an input. The exploration creates pure inputs only. The fixed
// underlying type lets any int be held, so other values print as nothing.
enum FSM_type_input : int {
  undefined_input = 0,
  pure_input = 1,  // a signal that is present or absent
  bool_input = 2,  // a sensor carrying a boolean value
  integer_input = 3
};

// Word of a kind in the readable listing: "undefined", "pure", "bool",
// "integer"; empty for any other value.
const char* type_input_word(FSM_type_input type);

class FSM_input {
 public:
  FSM_input(FSM_type_input type, const std::string& name);

  std::string my_name() const { return name; }
  FSM_type_input my_type() const { return type; }

  FSM_type_input type;  // kind of the input
  std::string name;     // signal name
};

// Same kind and same name.
bool operator==(const FSM_input& a, const FSM_input& b);
bool operator!=(const FSM_input& a, const FSM_input& b);
// "(" kind word "," name ")".
std::ostream& operator<<(std::ostream& os, const FSM_input& input);

// --- transitions -----------------------------------------------------------------

class FSM_transition {
 public:
  // Stores the manager and the state numbers. Each BDD is kept only when it
  // is a valid handle of `manager` (a null manager keeps neither); otherwise
  // the field stays an empty handle.
  FSM_transition(bddpp_manager* manager, int from, int to, bdd condition, bdd actions);
  // Copies keep the same rule: a field that is not a valid handle of the
  // manager becomes empty.
  FSM_transition(const FSM_transition& other);
  FSM_transition& operator=(const FSM_transition& other);

  int get_pre_state() const { return pre_state; }
  int get_post_state() const { return post_state; }
  bdd get_expression_trans() const { return expression_trans; }
  bdd get_actions() const { return actions; }

  // The numbers k in 0 .. n-1, increasing, such that the actions depend on
  // the variable named names[k]: the outputs the transition emits when
  // `names` are the machine's action names. Empty without a manager, without
  // actions, or for n <= 0.
  std::list<long> get_ident_actions_list(int n, const std::string* names) const;

  bddpp_manager* manager;  // manager of both BDDs; null for a transition built without one
  int pre_state;           // source state number (1-based)
  int post_state;          // target state number (1-based)
  bdd expression_trans;    // condition on the inputs under which the transition is taken
  bdd actions;             // product of the emitted outputs, or FALSE when none is emitted
};

// Without a manager on the left: the right has none either and the numbers
// match. Otherwise: same manager, equal numbers, equivalent conditions and
// equivalent actions.
bool operator==(const FSM_transition& a, const FSM_transition& b);
bool operator!=(const FSM_transition& a, const FSM_transition& b);
// "(" source "," target "," condition "," actions ")", both BDDs as sums of
// products "+", ".", "!"; without a manager both BDD texts are left out.
std::ostream& operator<<(std::ostream& os, const FSM_transition& t);

// --- decision trees --------------------------------------------------------------

// Item of a decision-tree node. An inner node tests the input variable
// `var_index`: its right subtree covers the valuations where it is 1, its left
// subtree those where it is 0. A leaf gives the target state and the actions
// of the transition taken under every valuation that reaches it.
class FSM_dec_node {
 public:
  explicit FSM_dec_node(bddpp_manager* manager = nullptr, int var_index = -1, int next_state = 0,
                        const bdd& actions = bdd());
  // Copies take the actions only from a node that has a manager.
  FSM_dec_node(const FSM_dec_node& other);
  FSM_dec_node& operator=(const FSM_dec_node& other);

  bool is_leaf() const { return var_index < 0; }

  bddpp_manager* manager;  // the machine's manager; null by default
  int var_index;           // variable index tested by an inner node; -1 for a leaf
  int next_state;          // target state of a leaf; 0 when no transition applies
  bdd actions;             // actions of the leaf's transition; empty without one (inner nodes too)
};

// Decision tree of `state` from the parallel arrays (length n) of its
// outgoing transitions: conditions, target numbers and actions. `order`
// lists the variables to test, most used first; a variable on which no
// remaining condition depends gets no node. A leaf takes the target and
// actions of the condition that is TRUE there; when several are, the last
// one wins and the overlap is reported on standard error. Returns the new tree.
std::unique_ptr<BTree<FSM_dec_node>> decision_tree_construction(int state, const std::list<long>& order,
                                                                bddpp_manager* manager, int n, int vars_number,
                                                                const bdd* conditions, const int* targets,
                                                                const bdd* actions);

// Variables tested by the tree of a state with these n conditions: every
// variable index below vars_number on which some condition depends, the most
// used first, ties to the lowest index.
std::list<long> decision_tree_variable_order(bddpp_manager* manager, int n, int vars_number, const bdd* conditions);

// Writes the tree below the handle's current node as nested if/then/else
// blocks indented by two blanks per depth, without a final line feed. The
// handle moves during the walk and ends where it started.
void decision_tree_put_debug(std::ostream& os, bddpp_manager& manager, BTree<FSM_dec_node>& tree, int depth);

// Writes the tree below the handle's current node in OC5 syntax. `map` gives,
// by variable index, the OC5 number of the signal (0 for a variable that is
// neither an input nor an output). The handle ends where it started.
void decision_tree_put_OC5(std::ostream& os, BTree<FSM_dec_node>& tree, const std::vector<long>& map);

// --- the machine -----------------------------------------------------------------

class FSM {
 public:
  // Copies the lists in order, counts the states and builds the decision
  // tree of every state number from 0 to states_number-1.
  FSM(bddpp_manager* manager, std::string name, int initial, int final, const std::list<FSM_input>& inputs,
      const std::list<std::string>& actions, const std::list<FSM_transition>& transitions);
  FSM(const FSM&) = delete;
  FSM& operator=(const FSM&) = delete;
  FSM(FSM&&) = default;
  FSM& operator=(FSM&&) = default;
  ~FSM() = default;

  int get_initial_state() const { return initial_state; }
  int get_final_state() const { return final_state; }
  int get_states_number() const { return states_number; }
  int get_actions_number() const { return actions_number; }
  int get_inputs_number() const { return inputs_number; }
  // Name of action i; "?" and a message outside 0 .. actions_number-1.
  std::string get_action(int i) const;
  // Name of input i; "?" and a message outside 0 .. inputs_number-1.
  std::string get_input(int i) const;
  // Tree of state i. Outside 0 .. states_number-1: a message and the tree of
  // state 0 (null when the machine has no state).
  BTree<FSM_dec_node>* get_decision_tree_state(int i) const;

  // The OC5 automaton: signals, variables, actions and one decision tree per state.
  void OC5_put(std::ostream& os) const;
  // The tessel automaton: inputs, outputs, states and the flat transitions.
  std::ostream& SCT_put(std::ostream& os) const;

  bddpp_manager* manager;                   // the run's manager, not owned
  std::string name;                         // machine name (the base name of the command line)
  int inputs_number;                        // number of inputs
  std::vector<FSM_input> inputs;            // inputs in the given order
  int vars_number;                          // variable count at construction; 0 without a manager
  int transitions_number;                   // number of transitions
  std::vector<FSM_transition> transitions;  // transitions in the given order
  std::vector<bdd> conditions;              // each transition's condition, same order
  // Tree of each state number 0 .. states_number-1, owned.
  std::vector<std::unique_ptr<BTree<FSM_dec_node>>> decision_trees;
  int states_number;                 // highest state number used, plus one; 0 without transitions
  int initial_state;                 // initial state number
  int final_state;                   // final state number; 0 for none
  int actions_number;                // number of actions (outputs)
  std::vector<std::string> actions;  // action (output) names in the given order

 private:
  void build_decision_trees();
};

// The readable listing of the machine: inputs, outputs, variables,
// transitions and the decision tree of every state.
std::ostream& operator<<(std::ostream& os, const FSM& m);

#endif
