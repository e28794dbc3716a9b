// The decision trees of the states, as the writers of this folder build and
// print them: the variable order, the two constructions (by cofactors, and
// from the literals of conditions that are products), and the storage of a
// state's product rows whose tree is walked without being built. Nothing
// outside this folder includes this header.
#ifndef VORLISK_FSM_TREE_INTERNAL_H
#define VORLISK_FSM_TREE_INTERNAL_H

#include "FSM.h"
#include "bddpp.h"
#include "bin_tree.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace fsm_internal {

// Reports a second condition TRUE at a leaf of the tree of `state`: the
// transition to `target` beside the one to `previous`.
void report_overlap(int state, int target, int previous);

// decision_tree_put_debug on a manager that may be null (a machine built
// without one, whose trees are single leaves).
void put_debug_tree(std::ostream& os, bddpp_manager* manager, BTree<FSM_dec_node>& tree, int depth);

// The variables used (uses[j] > 0, j a variable index), most used first,
// ties in increasing index: the order in which a decision tree tests them.
std::list<long> order_by_uses(const std::vector<int>& uses);

// decision_tree_construction by cofactoring the conditions at every node,
// whatever they are: the trees of conditions that are all products are
// built from their literals instead, and must be the same.
std::unique_ptr<BTree<FSM_dec_node>> tree_by_cofactors(int state, const std::list<long>& order, bddpp_manager* manager,
                                                       int n, const bdd* conditions, const int* targets,
                                                       const bdd* actions);

// The decision tree of `state` from its outgoing transitions, in order:
// decision_tree_variable_order, then decision_tree_construction, with the
// diagnostics these give. `products`, when it is not empty, holds by
// transition the literals of its condition when that is a product of the
// manager; when every condition is one, the tree is built from them, and
// the conditions may be empty handles.
std::unique_ptr<BTree<FSM_dec_node>> state_decision_tree(
    bddpp_manager* manager, int state, int vars_number, const std::vector<const FSM_transition*>& leaving,
    const std::vector<std::optional<bdd_literal_list>>& products = {});

// The tree of conditions that are all products of literals, built from the
// literal lists alone, the same as the construction by cofactors gives. The
// cofactor of a product by a literal of a variable it tests is FALSE or the
// product without that literal, and the product itself for any other
// variable: a product lives on a branch while none of its literals
// contradicts the tests on the way, and at a leaf every living product has
// had all its variables tested (each is in the order, and one a living
// product depends on gets a node), so it is TRUE there. `cubes` holds by
// position the literals of each condition (null for one not live), `live`
// the positions of the live ones, increasing; `targets` and `actions` are by
// position.
std::unique_ptr<BTree<FSM_dec_node>> build_product_tree(int state, const std::list<long>& order, bddpp_manager* manager,
                                                        const std::vector<const bdd_literal_list*>& cubes,
                                                        const std::vector<int>& live, const int* targets,
                                                        const bdd* actions);

struct oc5_tables;

// What the trees of a state's product rows print of their actions, made
// beforehand from the diagrams, so that the trees are written without them:
// by action number, and for a node without actions. Each text goes with
// the lines its making wrote on standard error, which its writing writes
// where the making would have: the first time a tree meets the actions, or
// every time for a node without actions.
struct product_tree_texts {
  std::vector<std::string> emits;  // the listing's "emit ... " text; empty for none
  std::vector<std::string> emit_diagnostics;
  std::vector<std::string> oc5_actions;  // the OC5 action numbers
  std::vector<std::string> oc5_diagnostics;
  std::vector<char> no_oc5_actions;  // true for actions that are an empty handle
  std::string none_oc5;              // the OC5 text of a node without actions
  std::string none_oc5_diagnostics;
  const std::vector<std::string>* names = nullptr;  // the listing's variable names, by index
};

// The texts of the trees of rows whose conditions are products, for the
// actions `actions` (by action number) of `manager`: for the listing when
// `doc`, for the OC5 automaton when `tables` is not null. Each making runs
// under `capture(lines, make)`, which keeps the lines `make` writes for
// standard error in `lines`.
product_tree_texts make_product_tree_texts(
    bddpp_manager* manager, const std::vector<bdd>& actions, bool doc, const oc5_tables* tables,
    const std::function<void(std::string&, const std::function<void()>&)>& capture);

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
  // The number of row i's actions among the distinct actions, in the order
  // they came.
  std::uint32_t action_id(std::size_t i) const { return action_ids_[i]; }
  // Gives the distinct actions away, by number: the rows keep no diagram
  // after it, and `actions` may no longer be asked.
  std::vector<bdd> take_actions();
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
  // The same from `texts` instead of the diagrams, the lines for standard
  // error going to `diagnostics`: for rows whose actions were taken, and a
  // tree made without a manager.
  void put_doc(std::ostream& os, std::ostream& diagnostics, const product_tree_texts& texts);
  void put_oc5(std::ostream& os, std::ostream& diagnostics, const oc5_tables& tables, const product_tree_texts& texts);
  // The overlaps of the tree, by leaf: (target, the target before it); the
  // tree is walked for them unless it was written.
  const std::vector<std::pair<int, int>>& overlaps();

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

}  // namespace fsm_internal

#endif
