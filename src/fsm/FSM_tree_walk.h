// Walks over a state's decision tree and the two printers that follow a walk.
//
// A walk stands at one node of a tree: `item()` is the item of that node
// (null for none), `child(right, visit)` runs `visit` with the walk moved to
// one child of that node, then moves it back (nothing when that child is
// missing). `built_walk` walks a built tree; `product_walk` walks the tree of
// a state's products without building it, holding only the nodes on the way
// from the root. The printers (`put_debug_tree_walk`, `put_oc5_walk`) take
// either, so a tree is written the same whether it was built or not.
// Included by the tree sources of this folder only.
#ifndef VORLISK_FSM_TREE_WALK_H
#define VORLISK_FSM_TREE_WALK_H

#include "FSM.h"
#include "FSM_sections.h"
#include "FSM_tree_internal.h"
#include "bddpp.h"
#include "bin_tree.h"

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace fsm_internal {

// The walk of a built tree, through its handle (which ends where it started).
struct built_walk {
  BTree<FSM_dec_node>& tree;
  const FSM_dec_node* item() const { return tree.current != nullptr ? &tree.current->item : nullptr; }
  template <class Visit>
  void child(bool right, Visit visit) {
    BTree_node<FSM_dec_node>* const here = tree.current;
    BTree_node<FSM_dec_node>* const next = right ? here->right.get() : here->left.get();
    if (next == nullptr) return;
    tree.current = next;
    visit();
    tree.current = here;
  }
};

// A walk over the tree of the products of `table`, as the construction by
// cofactors would build it: a node stands for the products not contradicted
// by the tests above it (increasing positions, from `live` at the root) and
// tests the first variable of the order, past those tests, that one of them
// depends on; without one it is a leaf, where every product left is TRUE:
// the last one gives the target and the actions, and each one after the
// first is an overlap. `leaves` gives target(i) and actions_of(i) of product
// i and takes overlap(target, previous target). Only the nodes on the way
// from the root are held.
template <class Leaves>
class product_walk {
 public:
  product_walk(bddpp_manager* manager, const product_table& table, std::vector<int> live, Leaves& leaves)
      : manager_(manager), table_(table), leaves_(leaves) {
    frames_.push_back(std::make_unique<frame>());
    frames_.back()->live = std::move(live);
    settle(*frames_.back(), 0);
  }
  const FSM_dec_node* item() const { return &frames_[level_]->item; }
  // The product that gives the leaf the walk stands at its target and
  // actions; -1 for none, and at a node that is not a leaf.
  int leaf_row() const { return frames_[level_]->row; }
  template <class Visit>
  void child(bool right, Visit visit) {
    const frame& here = *frames_[level_];
    if (here.item.is_leaf()) return;
    // One frame by level, used again by every node of that level.
    if (frames_.size() == level_ + 1) frames_.push_back(std::make_unique<frame>());
    frame& next = *frames_[level_ + 1];
    next.live.clear();
    for (const int i : here.live) {
      const int value = table_.value(i, here.d);
      if (right ? value != 0 : value != 1) next.live.push_back(i);
    }
    settle(next, here.d + 1);
    ++level_;
    visit();
    --level_;
  }

 private:
  struct frame {
    std::size_t d = 0;      // position in the order of the variable the node tests
    std::vector<int> live;  // the products not contradicted on the way, increasing
    FSM_dec_node item;
    int row = -1;  // the product of a leaf's target and actions
  };

  // The item of the node below the tests of the first d variables of the order.
  void settle(frame& f, std::size_t d) {
    for (; d < table_.depth(); ++d) {
      if (tested(f, d)) {
        f.d = d;
        f.item = FSM_dec_node(manager_, static_cast<int>(table_.variable(d)), 0);
        f.row = -1;
        return;
      }
    }
    f.d = table_.depth();
    FSM_dec_node leaf(manager_, -1, 0);
    bool found = false;
    f.row = -1;
    for (const int i : f.live) {
      const int target = leaves_.target(i);
      if (found) leaves_.overlap(target, leaf.next_state);
      leaf.next_state = target;
      leaf.actions = leaves_.actions_of(i);
      f.row = i;
      found = true;
    }
    f.item = leaf;
  }

  // True when a product left at `f` depends on the variable at position d:
  // a variable none depends on gets no node.
  bool tested(const frame& f, std::size_t d) const {
    return std::any_of(f.live.begin(), f.live.end(), [&](int i) { return table_.value(i, d) >= 0; });
  }

  bddpp_manager* manager_;
  const product_table& table_;
  Leaves& leaves_;
  std::vector<std::unique_ptr<frame>> frames_;  // by level, the root first
  std::size_t level_ = 0;                       // the level of the node the walk stands at
};

// Moves the walk over every node of the tree, right subtrees first.
template <class Walk>
void visit_all(Walk& walk) {
  const FSM_dec_node* const node = walk.item();
  if (node == nullptr || node->is_leaf()) return;
  walk.child(true, [&] { visit_all(walk); });
  walk.child(false, [&] { visit_all(walk); });
}

// --- the printers ---------------------------------------------------------------

// The name of variable `index` in the listing; "?" for none.
inline std::string variable_name(const bddpp_manager* manager, long index) {
  if (manager == nullptr || index < 0 || index >= manager->nb_vars) return "?";
  return manager->Name_var_by_index(index);
}

// The texts of the functions met while one tree is written: a tree repeats a
// few actions at many leaves.
using kept_texts = std::vector<std::pair<bdd, std::string>>;

// The text kept in `known` for the function f, made by `make` the first time.
template <class Make>
const std::string& kept_text(kept_texts& known, const bdd& f, Make make) {
  const auto found =
      std::find_if(known.begin(), known.end(), [&](const std::pair<bdd, std::string>& e) { return e.first == f; });
  if (found != known.end()) return found->second;
  known.emplace_back(f, make());
  return known.back().second;
}

// The text of the tree into `text`, then `os`; `emits` keeps the "emit"
// texts of the actions met, by function.
template <class Walk>
void put_debug_tree_rec(std::ostream& os, std::string& text, kept_texts& emits, bddpp_manager* manager, Walk& walk,
                        int depth) {
  const FSM_dec_node* const node = walk.item();
  if (node == nullptr) return;
  put_when_large(os, text);
  const std::size_t indent = 2 * static_cast<std::size_t>(depth);
  const FSM_dec_node& item = *node;
  text.append(indent, ' ');
  if (handle_of(item.actions, manager) && !manager->Bdd_is_tautology(item.actions)) {
    text += kept_text(emits, item.actions,
                      [&] { return "emit " + manager->Print_product_to_String(", ", "not ", "", item.actions) + " "; });
  }
  if (item.is_leaf()) {
    text += "goto ";
    text += std::to_string(item.next_state);
    return;
  }
  // A subtree between parentheses on lines of their own.
  const auto branch = [&](bool right) {
    text.append(indent, ' ');
    text += "(\n";
    walk.child(right, [&] { put_debug_tree_rec(os, text, emits, manager, walk, depth + 1); });
    text += '\n';
    text.append(indent, ' ');
    text += ')';
  };
  text += "if ";
  text += variable_name(manager, item.var_index);
  text += " then\n";
  branch(true);
  text += '\n';
  text.append(indent, ' ');
  text += "else\n";
  branch(false);
}

// The text of the tree at the walk, as put_debug_tree writes it.
template <class Walk>
void put_debug_tree_walk(std::ostream& os, bddpp_manager* manager, Walk& walk, int depth) {
  std::string text;
  kept_texts emits;
  put_debug_tree_rec(os, text, emits, manager, walk, depth);
  os.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// The numbers of the actions that emit the node's outputs, each followed by
// a blank, appended to `text`; `literals` is a working vector.
void put_oc5_actions(std::string& text, const FSM_dec_node& item, const std::vector<long>& map,
                     std::vector<int>& literals);

// The tree in OC5 into `text`, then `os`; `emits` keeps the action texts of
// the functions met (an empty handle is converted every time).
template <class Walk>
void put_oc5_rec(std::ostream& os, std::string& text, kept_texts& emits, Walk& walk, const std::vector<long>& map,
                 std::vector<int>& literals) {
  const FSM_dec_node* const node = walk.item();
  if (node == nullptr) return;
  put_when_large(os, text);
  const FSM_dec_node& item = *node;
  if (item.actions.node() == nullptr) {
    put_oc5_actions(text, item, map, literals);
  } else {
    text += kept_text(emits, item.actions, [&] {
      std::string actions_text;
      put_oc5_actions(actions_text, item, map, literals);
      return actions_text;
    });
  }
  if (item.is_leaf()) {
    text += '<';
    text += std::to_string(item.next_state);
    text += '>';
    return;
  }
  const long test = item.var_index < static_cast<long>(map.size()) ? map[item.var_index] : 0;
  text += std::to_string(test);
  text += " (";
  walk.child(true, [&] { put_oc5_rec(os, text, emits, walk, map, literals); });
  text += ") (";
  walk.child(false, [&] { put_oc5_rec(os, text, emits, walk, map, literals); });
  text += ')';
}

// The tree at the walk in OC5, as decision_tree_put_OC5 writes it.
template <class Walk>
void put_oc5_walk(std::ostream& os, Walk& walk, const std::vector<long>& map) {
  std::string text;
  kept_texts emits;
  std::vector<int> literals;  // working vector of the action texts
  put_oc5_rec(os, text, emits, walk, map, literals);
  os.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace fsm_internal

#endif
