// Helpers shared by the sources of the machine and its writers.
//
// Each writer is cut into the sections of its file: a head, the pieces of one
// transition or one state, and a tail. The in-memory machine (FSM) and the
// machine streamed state by state (FSM_stream) write their files with the
// same sections; `machine_heading` gives the sections what they read of a
// machine besides its transitions and trees.
#ifndef VORLISK_FSM_INTERNAL_H
#define VORLISK_FSM_INTERNAL_H

#include "FSM.h"
#include "bddpp.h"

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace fsm_internal {

// What the heads and tails of the three files say about a machine. It refers
// to the data of its owner (an FSM or an FSM_stream) and lives no longer.
struct machine_heading {
  bddpp_manager* manager;                  // the run's manager, not owned; may be null
  const std::string& name;                 // machine name
  const std::vector<FSM_input>& inputs;    // inputs in order
  const std::vector<std::string>& actions; // action (output) names in order
  int vars_number;                         // variables listed by the readable listing
  int transitions_number;                  // number of transitions
  int states_number;                       // highest state number used, plus one; 0 for none
  int initial_state;                       // initial state number
  int final_state;                         // final state number; 0 for none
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

// decision_tree_put_debug on a manager that may be null (a machine built
// without one, whose trees are single leaves).
void put_debug_tree(std::ostream& os, bddpp_manager* manager, BTree<FSM_dec_node>& tree,
                    int depth);

// The variables used (uses[j] > 0, j a variable index), most used first,
// ties in increasing index: the order in which a decision tree tests them.
std::list<long> order_by_uses(const std::vector<int>& uses);

// decision_tree_construction by cofactoring the conditions at every node,
// whatever they are: the trees of conditions that are all products are
// built from their literals instead, and must be the same.
std::unique_ptr<BTree<FSM_dec_node>> tree_by_cofactors(int state, const std::list<long>& order,
                                                       bddpp_manager* manager, int n, const bdd* conditions,
                                                       const int* targets, const bdd* actions);

// The decision tree of `state` from its outgoing transitions, in order:
// decision_tree_variable_order, then decision_tree_construction, with the
// diagnostics these give. `products`, when it is not empty, holds by
// transition the literals of its condition when that is a product of the
// manager; when every condition is one, the tree is built from them, and
// the conditions may be empty handles.
std::unique_ptr<BTree<FSM_dec_node>> state_decision_tree(
    bddpp_manager* manager, int state, int vars_number,
    const std::vector<const FSM_transition*>& leaving,
    const std::vector<std::optional<bdd_literal_list>>& products = {});

struct oc5_tables;

// The transitions of one state whose conditions are products, kept for its
// decision tree in a few bytes each: the target, the actions (each distinct
// function once) and the literals, as 2 * index + value on 16 bits. A state
// may have millions of transitions.
class product_rows {
 public:
  // Keeps a transition to `target` with `actions` under the product of
  // `literals`; false, keeping nothing, when a literal's variable index is
  // not below 32768 or there are more than 65535 literals.
  bool add(int target, const bdd& actions, const bdd_literal_list& literals);
  std::size_t size() const { return targets_.size(); }
  // Forgets every transition.
  void clear();
  // Appends each transition, from `state`, with its condition as an empty
  // handle, to `transitions`, and its literals to `products`.
  void put_transitions(bddpp_manager* manager, int state, std::vector<FSM_transition>& transitions,
                       std::vector<std::optional<bdd_literal_list>>& products) const;
  int target(std::size_t i) const { return targets_[i]; }
  const bdd& actions(std::size_t i) const { return actions_[action_ids_[i]]; }
  // Calls f(i, index, value) for each literal of each row i, in order.
  template <class F>
  void for_each_literal(F f) const {
    auto literal = literals_.begin();
    for (std::size_t i = 0; i < counts_.size(); ++i) {
      for (const auto end = literal + counts_[i]; literal != end; ++literal) {
        f(i, static_cast<long>(*literal >> 1), static_cast<int>(*literal & 1));
      }
    }
  }

 private:
  // Double-ended queues grow by blocks: no copy of the whole, no room left
  // unused but in the last block.
  std::deque<std::uint16_t> literals_;    // every row's literals, one row after the other
  std::deque<std::uint16_t> counts_;      // by row: the number of its literals
  std::deque<int> targets_;               // by row
  std::deque<std::uint32_t> action_ids_;  // by row: its actions in actions_
  std::vector<bdd> actions_;              // the distinct actions
  std::unordered_map<bdd, std::uint32_t, bdd_hash> action_index_;
};

// The products of a state and the order of the variables its tree tests,
// read by position: the value of the literal of the variable at position d
// of the order in product i, or -1 when the product has none.
class product_table {
 public:
  // Room for `rows` products over the variables of `order`, without literals.
  product_table(const std::list<long>& order, std::size_t rows);
  // Gives product i the literal of variable `index` with `value`; a
  // variable outside the order is left out.
  void put(std::size_t i, long index, int value);
  std::size_t depth() const { return order_.size(); }
  long variable(std::size_t d) const { return order_[d]; }
  int value(int i, std::size_t d) const { return values_[static_cast<std::size_t>(i) * order_.size() + d]; }

 private:
  std::vector<long> order_;
  std::vector<long> position_;       // by variable index: its position in the order, or -1
  std::vector<signed char> values_;  // by product and position
};

// The decision tree state_decision_tree builds for the transitions of
// `rows` (at least one), whose conditions are the products, walked each time
// it is written instead of built: its nodes are never all held at once. The
// rows must outlive it.
class product_tree {
 public:
  product_tree(bddpp_manager* manager, int state, int vars_number, const product_rows& rows);
  ~product_tree();
  product_tree(const product_tree&) = delete;
  product_tree& operator=(const product_tree&) = delete;
  // The lines state_decision_tree gives for the tree: a leaf where several
  // products are TRUE.
  void report_overlaps();
  // doc_put_state and oc5_put_state of the tree.
  void put_doc(std::ostream& os);
  void put_oc5(std::ostream& os, const oc5_tables& tables);

 private:
  struct row_leaves;
  // Walks the whole tree with `put`, noting the overlaps on the first walk.
  template <class Put>
  void walk_with(Put put);

  bddpp_manager* manager_;
  int state_;
  const product_rows& rows_;
  product_table table_;
  bool walked_ = false;
  std::vector<std::pair<int, int>> overlaps_;  // by leaf: (target, the target before it)
};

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
  // The tessel list of the numbers of t's emitted outputs, each followed by
  // a blank.
  const std::string& emitted(const FSM_transition& t);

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

  bddpp_manager* manager_;
  const std::vector<std::string>& actions_;
  table readable_;
  table readable_actions_;
  table label_;
  table emitted_;
  std::string readable_true_;  // readable_sop of TRUE, once made
  std::optional<bdd_literal_texts> readable_literals_;  // literal texts of the listing, once made
  std::optional<bdd_literal_texts> label_literals_;     // literal texts of the tessel labels, once made
};

// Writes `text` on `os` and empties it.
void put_text(std::ostream& os, std::string& text);
// The same once `text` is large: texts are gathered in strings and written
// by large pieces (a state may have hundreds of thousands of transitions).
void put_when_large(std::ostream& os, std::string& text);

// Row `number` of the transition table, appended to `text`. `literals`, when
// given, are those of t's condition, a product of the machine's manager:
// they stand for the condition, which may then be an empty handle.
void doc_put_transition(std::string& text, int number, const FSM_transition& t, transition_texts& texts,
                        const bdd_literal_list* literals = nullptr);
// The blank line that ends the transition table and the state line.
void doc_put_states_heading(std::ostream& os, const machine_heading& m);
// The number of a state, its decision tree and a blank line.
void doc_put_state(std::ostream& os, bddpp_manager* manager, int state,
                   BTree<FSM_dec_node>& tree);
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
void oc5_put_state(std::ostream& os, int state, BTree<FSM_dec_node>& tree,
                   const oc5_tables& tables);
// The end of the state section and of the module.
void oc5_put_end(std::ostream& os);

// --- the tessel automaton (FSM_tessel.cpp) ------------------------------------

// Every section up to the transitions, and their initial line.
void tessel_put_head(std::ostream& os, const machine_heading& m);
// The line of transition `number` without its end, appended to `text`: for a
// number above 0 the end of the line before it (",") comes first. `literals`
// as for doc_put_transition.
void tessel_put_transition(std::string& text, transition_texts& texts, int number, const FSM_transition& t,
                           const bdd_literal_list* literals = nullptr);
// The end of the last transition line (";"), when there is one, and a line feed.
void tessel_put_end(std::ostream& os, int transitions_number);

}  // namespace fsm_internal

#endif
