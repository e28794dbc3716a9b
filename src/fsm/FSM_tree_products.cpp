// Decision trees of conditions that are all products, made from their
// literals: built at once (build_product_tree), or, for the transitions of a
// state kept in a few bytes each (product_rows), read by position
// (product_table) and walked each time they are written (product_tree).
#include "FSM_tree_internal.h"
#include "FSM_tree_walk.h"

#include <algorithm>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace fsm_internal {

bool product_rows::add(int target, const bdd& actions, const bdd_literal_list& literals) {
  if (literals.size() > 0xffff) return false;
  for (const auto& [index, value] : literals) {
    if (index < 0 || index >= (1L << 15) || (value != 0 && value != 1)) return false;
  }
  for (const auto& [index, value] : literals) literals_.push_back(static_cast<std::uint16_t>(2 * index + value));
  counts_.push_back(static_cast<std::uint16_t>(literals.size()));
  targets_.push_back(target);
  auto known = action_index_.find(actions);
  if (known == action_index_.end()) {
    known = action_index_.emplace(actions, static_cast<std::uint32_t>(actions_.size())).first;
    actions_.push_back(actions);
  }
  action_ids_.push_back(known->second);
  return true;
}

std::vector<bdd> product_rows::take_actions() {
  action_index_.clear();
  std::vector<bdd> taken;
  taken.swap(actions_);
  return taken;
}

void product_rows::clear() {
  literals_.clear();
  counts_.clear();
  targets_.clear();
  action_ids_.clear();
  actions_.clear();
  action_index_.clear();
}

void product_rows::put_transitions(bddpp_manager* manager, int state, std::vector<FSM_transition>& transitions,
                                   std::vector<std::optional<bdd_literal_list>>& products) const {
  std::size_t k = 0;
  for (std::size_t i = 0; i < size(); ++i) {
    bdd_literal_list literals;
    for (const std::size_t end = k + counts_[i]; k < end; ++k) {
      literals.emplace_back(static_cast<long>(literals_[k] >> 1), static_cast<int>(literals_[k] & 1));
    }
    transitions.emplace_back(manager, state, targets_[i], bdd(), actions_[action_ids_[i]]);
    products.emplace_back(std::move(literals));
  }
}

product_table::product_table(const std::list<long>& order, std::size_t rows)
    : order_(order.begin(), order.end()), values_(rows * order_.size(), -1) {
  long highest = -1;
  for (const long v : order_) highest = std::max(highest, v);
  position_.assign(static_cast<std::size_t>(highest + 1), -1);
  for (std::size_t d = 0; d < order_.size(); ++d) {
    if (order_[d] >= 0) position_[static_cast<std::size_t>(order_[d])] = static_cast<long>(d);
  }
}

void product_table::put(std::size_t i, long index, int value) {
  if (index < 0 || index >= static_cast<long>(position_.size()) || position_[static_cast<std::size_t>(index)] < 0) {
    return;
  }
  values_[i * order_.size() + static_cast<std::size_t>(position_[static_cast<std::size_t>(index)])] =
      static_cast<signed char>(value);
}

namespace {

// The nodes of the tree at the walk, built.
template <class Walk>
std::unique_ptr<BTree_node<FSM_dec_node>> built_from(Walk& walk) {
  auto node = std::make_unique<BTree_node<FSM_dec_node>>(*walk.item());
  // Fresh subtrees: each is linked once, below a node that is not in it.
  walk.child(true, [&] {
    node->right = built_from(walk);
    node->right->parent = node.get();
  });
  walk.child(false, [&] {
    node->left = built_from(walk);
    node->left->parent = node.get();
  });
  return node;
}

// The leaves of products given by arrays, whose overlaps are reported at once.
struct array_leaves {
  int state;
  const int* targets;
  const bdd* actions;
  int target(int i) const { return targets[i]; }
  const bdd& actions_of(int i) const { return actions[i]; }
  void overlap(int target, int previous) const { report_overlap(state, target, previous); }
};

}  // namespace

std::unique_ptr<BTree<FSM_dec_node>> build_product_tree(int state, const std::list<long>& order, bddpp_manager* manager,
                                                        const std::vector<const bdd_literal_list*>& cubes,
                                                        const std::vector<int>& live, const int* targets,
                                                        const bdd* actions) {
  product_table table(order, cubes.size());
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    if (cubes[i] == nullptr) continue;
    for (const auto& [index, value] : *cubes[i]) table.put(i, index, value);
  }
  array_leaves leaves{state, targets, actions};
  product_walk<array_leaves> walk(manager, table, live, leaves);
  return std::make_unique<BTree<FSM_dec_node>>(built_from(walk));
}

namespace {

// The order of the variables the tree of `rows` tests: by number of
// products that depend on them, as the construction from products orders
// them.
std::list<long> order_of(const product_rows& rows, int vars_number) {
  std::vector<int> uses(static_cast<std::size_t>(std::max(vars_number, 0)), 0);
  rows.for_each_literal([&](std::size_t, long index, int) {
    if (index < vars_number) ++uses[static_cast<std::size_t>(index)];
  });
  return order_by_uses(uses);
}

}  // namespace

product_tree::product_tree(bddpp_manager* manager, int state, int vars_number, const product_rows& rows)
    : manager_(manager), state_(state), rows_(rows), table_(order_of(rows, vars_number), rows.size()) {
  rows.for_each_literal([&](std::size_t i, long index, int value) { table_.put(i, index, value); });
}

product_tree::~product_tree() = default;

// The leaves of the products of product_rows, whose overlaps are noted;
// without a manager they have no actions (the rows may have none left).
struct product_tree::row_leaves {
  const product_rows& rows;
  std::vector<std::pair<int, int>>* overlaps;  // null: not noted
  bool with_actions;
  bdd none;
  int target(int i) const { return rows.target(static_cast<std::size_t>(i)); }
  const bdd& actions_of(int i) const { return with_actions ? rows.actions(static_cast<std::size_t>(i)) : none; }
  void overlap(int target, int previous) const {
    if (overlaps != nullptr) overlaps->emplace_back(target, previous);
  }
};

template <class Put>
void product_tree::walk_with(Put put) {
  row_leaves leaves{rows_, walked_ ? nullptr : &overlaps_, manager_ != nullptr, bdd()};
  walked_ = true;
  std::vector<int> live(rows_.size());
  for (std::size_t i = 0; i < live.size(); ++i) live[i] = static_cast<int>(i);
  product_walk<row_leaves> walk(manager_, table_, std::move(live), leaves);
  put(walk);
}

void product_tree::report_overlaps() {
  if (!walked_) walk_with([](auto& w) { visit_all(w); });
  for (const auto& [target, previous] : overlaps_) report_overlap(state_, target, previous);
}

void product_tree::put_doc(std::ostream& os) {
  os << "etat: " << state_ << '\n';
  walk_with([&](auto& w) { put_debug_tree_walk(os, manager_, w, 0); });
  os << '\n' << '\n';
}

void product_tree::put_oc5(std::ostream& os, const oc5_tables& tables) {
  os << state_ << ": ";
  walk_with([&](auto& w) { put_oc5_walk(os, w, tables.signal_map); });
  os << '\n' << '\n';
}

namespace {

// put_debug_tree_rec and put_oc5_rec of a walk without a manager, from the
// texts of the actions: the same bytes, and the same lines for standard
// error in `diagnostics`. `met` marks by action number the actions whose
// texts the tree has met (and so made, in a walk with the diagrams).
struct text_printer {
  std::ostream& os;
  std::ostream& diagnostics;
  const product_tree_texts& texts;
  const product_rows& rows;
  std::string text;
  std::vector<char> met;

  // The action number of the leaf at the walk; -1 for none.
  template <class Walk>
  long action_at(const Walk& walk) const {
    const int row = walk.leaf_row();
    return row >= 0 ? static_cast<long>(rows.action_id(static_cast<std::size_t>(row))) : -1;
  }

  // The first meeting of action a writes the lines of its making.
  void meet(long a, const std::vector<std::string>& lines) {
    if (met.empty()) met.assign(lines.size(), 0);
    if (met[static_cast<std::size_t>(a)] != 0) return;
    met[static_cast<std::size_t>(a)] = 1;
    diagnostics << lines[static_cast<std::size_t>(a)];
  }

  const std::string& variable(long index) const {
    static const std::string unknown = "?";
    const std::vector<std::string>& names = *texts.names;
    return index >= 0 && index < static_cast<long>(names.size()) ? names[static_cast<std::size_t>(index)] : unknown;
  }

  template <class Walk>
  void doc(Walk& walk, int depth) {
    const FSM_dec_node* const node = walk.item();
    if (node == nullptr) return;
    put_when_large(os, text);
    const std::size_t indent = 2 * static_cast<std::size_t>(depth);
    text.append(indent, ' ');
    const long a = action_at(walk);
    if (a >= 0 && !texts.emits[static_cast<std::size_t>(a)].empty()) {
      meet(a, texts.emit_diagnostics);
      text += texts.emits[static_cast<std::size_t>(a)];
    }
    if (node->is_leaf()) {
      text += "goto ";
      put_number(text, node->next_state);
      return;
    }
    const auto branch = [&](bool right) {
      text.append(indent, ' ');
      text += "(\n";
      walk.child(right, [&] { doc(walk, depth + 1); });
      text += '\n';
      text.append(indent, ' ');
      text += ')';
    };
    text += "if ";
    text += variable(node->var_index);
    text += " then\n";
    branch(true);
    text += '\n';
    text.append(indent, ' ');
    text += "else\n";
    branch(false);
  }

  template <class Walk>
  void oc5(Walk& walk, const std::vector<long>& map) {
    const FSM_dec_node* const node = walk.item();
    if (node == nullptr) return;
    put_when_large(os, text);
    const long a = action_at(walk);
    if (a < 0 || texts.no_oc5_actions[static_cast<std::size_t>(a)] != 0) {
      diagnostics << texts.none_oc5_diagnostics;
      text += texts.none_oc5;
    } else {
      meet(a, texts.oc5_diagnostics);
      text += texts.oc5_actions[static_cast<std::size_t>(a)];
    }
    if (node->is_leaf()) {
      text += '<';
      put_number(text, node->next_state);
      text += '>';
      return;
    }
    const long test = node->var_index < static_cast<long>(map.size()) ? map[node->var_index] : 0;
    put_number(text, test);
    text += " (";
    walk.child(true, [&] { oc5(walk, map); });
    text += ") (";
    walk.child(false, [&] { oc5(walk, map); });
    text += ')';
  }

  void flush() { put_text(os, text); }
};

}  // namespace

void product_tree::put_doc(std::ostream& os, std::ostream& diagnostics, const product_tree_texts& texts) {
  os << "etat: " << state_ << '\n';
  walk_with([&](auto& w) {
    text_printer printer{os, diagnostics, texts, rows_, {}, {}};
    printer.doc(w, 0);
    printer.flush();
  });
  os << '\n' << '\n';
}

void product_tree::put_oc5(std::ostream& os, std::ostream& diagnostics, const oc5_tables& tables,
                           const product_tree_texts& texts) {
  os << state_ << ": ";
  walk_with([&](auto& w) {
    text_printer printer{os, diagnostics, texts, rows_, {}, {}};
    printer.oc5(w, tables.signal_map);
    printer.flush();
  });
  os << '\n' << '\n';
}

product_tree_texts make_product_tree_texts(
    bddpp_manager* manager, const std::vector<bdd>& actions, bool doc, const oc5_tables* tables,
    const std::function<void(std::string&, const std::function<void()>&)>& capture) {
  product_tree_texts texts;
  const std::size_t n = actions.size();
  if (doc) {
    texts.emits.resize(n);
    texts.emit_diagnostics.resize(n);
    for (std::size_t a = 0; a < n; ++a) {
      const bdd& f = actions[a];
      // As put_debug_tree_rec writes the actions of a leaf.
      capture(texts.emit_diagnostics[a], [&] {
        if (handle_of(f, manager) && !manager->Bdd_is_tautology(f)) {
          texts.emits[a] = "emit " + manager->Print_product_to_String(", ", "not ", "", f) + " ";
        }
      });
    }
  }
  if (tables != nullptr) {
    std::vector<int> literals;
    texts.oc5_actions.resize(n);
    texts.oc5_diagnostics.resize(n);
    texts.no_oc5_actions.assign(n, 0);
    for (std::size_t a = 0; a < n; ++a) {
      // As put_oc5_rec writes the actions of a node: those of an empty
      // handle are made at every node.
      if (actions[a].node() == nullptr) {
        texts.no_oc5_actions[a] = 1;
        continue;
      }
      const FSM_dec_node leaf(manager, -1, 0, actions[a]);
      capture(texts.oc5_diagnostics[a],
              [&] { put_oc5_actions(texts.oc5_actions[a], leaf, tables->signal_map, literals); });
    }
    const FSM_dec_node node(manager, -1, 0);
    capture(texts.none_oc5_diagnostics, [&] { put_oc5_actions(texts.none_oc5, node, tables->signal_map, literals); });
  }
  return texts;
}

const std::vector<std::pair<int, int>>& product_tree::overlaps() {
  if (!walked_) walk_with([](auto& w) { visit_all(w); });
  return overlaps_;
}

}  // namespace fsm_internal
// index order. The cofactor of a product by a literal of a variable it
// tests is FALSE or the product without that literal, and the product
// itself for any other variable, so the tree is built from the literal
// lists alone: a product lives on a branch while none of its literals
// contradicts the tests on the way, and at a leaf every living product has
// had all its variables tested (each is in the order, and one a living
// product depends on gets a node), so it is TRUE there.
//
