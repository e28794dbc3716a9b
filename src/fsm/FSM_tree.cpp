// Per-state decision trees: their items, the order of the tested variables,
// the construction by cofactors and the readable printing.
#include "FSM.h"
#include "FSM_internal.h"
#include "diagnostics.h"

#include <algorithm>
#include <climits>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using fsm_internal::handle_of;

namespace {

// Reports a second condition TRUE at a leaf: the transition to `target`
// beside the one to `previous`.
void report_overlap(int state, int target, int previous) {
  vorlisk::report_line("ERREUR DANS 'decision_tree_construction:");
  vorlisk::report_line("   BDDS NON DISJONCTIFS !");
  vorlisk::report_line("transition (" + std::to_string(state) + "," + std::to_string(target) +
                       ") vis a vis de la transition (" + std::to_string(state) + "," + std::to_string(previous) +
                       ")");
  vorlisk::report_line("");
}

// The leaf of a valuation: the target and actions of the condition that is
// TRUE there. Every further TRUE condition is reported and replaces the one
// before it.
FSM_dec_node leaf_item(int state, bddpp_manager* manager, int n, const bdd* conditions,
                       const int* targets, const bdd* actions) {
  FSM_dec_node leaf(manager, -1, 0);
  bool found = false;
  for (int i = 0; i < n; ++i) {
    if (!handle_of(conditions[i], manager) || !manager->Bdd_is_tautology(conditions[i], 1)) {
      continue;
    }
    if (found) report_overlap(state, targets[i], leaf.next_state);
    leaf.next_state = targets[i];
    leaf.actions = actions[i];
    found = true;
  }
  return leaf;
}

// Runs `visit` with the handle moved to one child of its current node and
// puts the handle back; does nothing when that child is missing.
template <class Visit>
void visit_child(BTree<FSM_dec_node>& tree, bool right, Visit visit) {
  BTree_node<FSM_dec_node>* const here = tree.current;
  BTree_node<FSM_dec_node>* const child = right ? here->right : here->left;
  if (child == nullptr) return;
  tree.current = child;
  visit();
  tree.current = here;
}

// The printers below walk a tree through a walk: `item()` is the item of
// the node it stands at (null for none), `child(right, visit)` runs `visit`
// with the walk moved to one child of that node, then moves it back. This
// one walks a built tree.
struct built_walk {
  BTree<FSM_dec_node>& tree;
  const FSM_dec_node* item() const { return tree.current != nullptr ? &tree.current->item : nullptr; }
  template <class Visit>
  void child(bool right, Visit visit) {
    visit_child(tree, right, visit);
  }
};

std::string variable_name(const bddpp_manager* manager, long index) {
  if (manager == nullptr || index < 0 || index >= manager->nb_vars) return "?";
  return manager->Name_var_by_index(index);
}

// The text kept in `known` for the function f, made by `make` the first time.
template <class Make>
const std::string& kept_text(std::vector<std::pair<bdd, std::string>>& known, const bdd& f, Make make) {
  const auto found =
      std::find_if(known.begin(), known.end(), [&](const std::pair<bdd, std::string>& e) { return e.first == f; });
  if (found != known.end()) return found->second;
  known.emplace_back(f, make());
  return known.back().second;
}

using fsm_internal::put_when_large;

// The text of the tree into `text`, then `os`; `emits` keeps the "emit"
// texts of the actions met, by function.
template <class Walk>
void put_debug_tree_rec(std::ostream& os, std::string& text, std::vector<std::pair<bdd, std::string>>& emits,
                        bddpp_manager* manager, Walk& walk, int depth) {
  const FSM_dec_node* const node = walk.item();
  if (node == nullptr) return;
  put_when_large(os, text);
  const std::size_t indent = 2 * static_cast<std::size_t>(depth);
  const FSM_dec_node& item = *node;
  text.append(indent, ' ');
  if (handle_of(item.actions, manager) && !manager->Bdd_is_tautology(item.actions)) {
    text += kept_text(emits, item.actions, [&] {
      return "emit " + manager->Print_product_to_String(", ", "not ", "", item.actions) + " ";
    });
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
  std::vector<std::pair<bdd, std::string>> emits;
  put_debug_tree_rec(os, text, emits, manager, walk, depth);
  os.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

namespace fsm_internal {

void put_text(std::ostream& os, std::string& text) {
  os.write(text.data(), static_cast<std::streamsize>(text.size()));
  text.clear();
}

void put_when_large(std::ostream& os, std::string& text) {
  if (text.size() >= (std::size_t{1} << 16)) put_text(os, text);
}

void put_debug_tree(std::ostream& os, bddpp_manager* manager, BTree<FSM_dec_node>& tree,
                    int depth) {
  built_walk walk{tree};
  put_debug_tree_walk(os, manager, walk, depth);
}

}  // namespace fsm_internal

namespace {

// The numbers of the actions that emit the node's outputs, each followed by
// a blank. A node without actions has none; its empty handle is still
// converted, so the engine reports it on standard error.
void put_oc5_actions(std::string& text, const FSM_dec_node& item, const std::vector<long>& map,
                     std::vector<int>& literals) {
  bddpp_manager* const manager = item.manager;
  const bdd& actions = item.actions;
  if (manager == nullptr) return;
  if (actions.node() != nullptr) {
    // A handle of another manager or TRUE (which names no output) has no
    // literal vector here.
    if (actions.manager_ref() != manager || manager->Bdd_is_tautology(actions, 1)) return;
  }
  // The conversion writes every entry of the vector itself.
  if (literals.size() < static_cast<std::size_t>(manager->nb_vars) + 1) {
    literals.resize(static_cast<std::size_t>(manager->nb_vars) + 1, 2);
  }
  manager->Bdd_to_literals(actions, literals.data());
  if (actions.node() == nullptr) return;  // no literal: the conversion only reported the handle
  for (long i = 0; i < manager->nb_vars; ++i) {
    if (literals[i] == 1) {
      text += std::to_string(i < static_cast<long>(map.size()) ? map[i] : 0);
      text += ' ';
    }
  }
}

// The tree in OC5 into `text`, then `os`; `emits` keeps the action texts of
// the functions met (an empty handle is converted every time).
template <class Walk>
void put_oc5_rec(std::ostream& os, std::string& text, std::vector<std::pair<bdd, std::string>>& emits,
                 Walk& walk, const std::vector<long>& map, std::vector<int>& literals) {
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
  std::vector<std::pair<bdd, std::string>> emits;
  std::vector<int> literals;  // working vector of the action texts
  put_oc5_rec(os, text, emits, walk, map, literals);
  os.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

FSM_dec_node::FSM_dec_node(bddpp_manager* manager, int var_index, int next_state,
                           const bdd& actions)
    : manager(manager), var_index(var_index), next_state(next_state), actions(actions) {}

FSM_dec_node::FSM_dec_node(const FSM_dec_node& other)
    : manager(other.manager),
      var_index(other.var_index),
      next_state(other.next_state),
      actions(other.manager != nullptr ? other.actions : bdd()) {}

FSM_dec_node& FSM_dec_node::operator=(const FSM_dec_node& other) {
  manager = other.manager;
  var_index = other.var_index;
  next_state = other.next_state;
  actions = other.manager != nullptr ? other.actions : bdd();
  return *this;
}

namespace fsm_internal {

std::list<long> order_by_uses(const std::vector<int>& uses) {
  std::vector<long> used;
  for (std::size_t j = 0; j < uses.size(); ++j) {
    if (uses[j] > 0) used.push_back(static_cast<long>(j));
  }
  // Most used first; the stable sort keeps ties in increasing index.
  std::stable_sort(used.begin(), used.end(), [&](long a, long b) {
    return uses[static_cast<std::size_t>(a)] > uses[static_cast<std::size_t>(b)];
  });
  return std::list<long>(used.begin(), used.end());
}

}  // namespace fsm_internal

std::list<long> decision_tree_variable_order(bddpp_manager* manager, int n, int vars_number,
                                             const bdd* conditions) {
  std::list<long> order;
  if (manager == nullptr || conditions == nullptr || vars_number <= 0) return order;
  std::vector<int> uses(vars_number, 0);
  for (int i = 0; i < n; ++i) {
    if (!handle_of(conditions[i], manager)) continue;
    for (const long index : manager->set_of_index_depend_on(conditions[i])) {
      if (index >= 0 && index < vars_number) ++uses[index];
    }
  }
  return fsm_internal::order_by_uses(uses);
}

namespace {

// The conditions of a state that can still be TRUE below a tree node: their
// positions in the state's arrays, increasing, with their cofactors along the
// path. A condition that is FALSE on the path, or that is no function of the
// manager, is never TRUE at a leaf and depends on no variable, so leaving it
// out changes neither the tree nor its messages.
struct live_condition {
  int position;
  bdd cofactor;
};

std::vector<live_condition> cofactors_of(bddpp_manager* manager,
                                         const std::vector<live_condition>& live,
                                         const bdd& literal) {
  std::vector<live_condition> result;
  result.reserve(live.size());
  for (const live_condition& c : live) {
    bdd cofactor = manager->Bdd_reduce(c.cofactor, literal);
    if (!manager->Bdd_is_tautology(cofactor, 0)) result.push_back({c.position, std::move(cofactor)});
  }
  return result;
}

// The leaf where the conditions at `positions` of the state's arrays have
// the given cofactors.
std::unique_ptr<BTree<FSM_dec_node>> leaf_tree(int state, bddpp_manager* manager, const std::vector<bdd>& conditions,
                                               const std::vector<int>& positions, const int* targets,
                                               const bdd* actions) {
  std::vector<int> leaf_targets;
  std::vector<bdd> leaf_actions;
  for (const int i : positions) {
    leaf_targets.push_back(targets[i]);
    leaf_actions.push_back(actions[i]);
  }
  return std::make_unique<BTree<FSM_dec_node>>(leaf_item(state, manager, static_cast<int>(positions.size()),
                                                         conditions.data(), leaf_targets.data(),
                                                         leaf_actions.data()));
}

std::unique_ptr<BTree<FSM_dec_node>> build_tree(int state, std::list<long>::const_iterator next,
                                                std::list<long>::const_iterator end,
                                                bddpp_manager* manager,
                                                const std::vector<live_condition>& live,
                                                const int* targets, const bdd* actions) {
  for (; next != end; ++next) {
    const long v = *next;
    bool tested = false;
    for (const live_condition& c : live) tested = tested || manager->Variable_awaited(c.cofactor, v);
    if (!tested) continue;  // no condition left depends on v: it gets no node
    auto tree = std::make_unique<BTree<FSM_dec_node>>(FSM_dec_node(manager, static_cast<int>(v), 0));
    const bdd x = manager->Bdd_var_by_index(v);
    // Once linked, a subtree belongs to the tree; its handle only goes away.
    const auto right =
        build_tree(state, std::next(next), end, manager, cofactors_of(manager, live, x), targets, actions);
    tree->link_right(*right);
    const auto left = build_tree(state, std::next(next), end, manager,
                                 cofactors_of(manager, live, manager->Bdd_not(x)), targets, actions);
    tree->link_left(*left);
    return tree;
  }
  std::vector<bdd> conditions;
  std::vector<int> positions;
  for (const live_condition& c : live) {
    conditions.push_back(c.cofactor);
    positions.push_back(c.position);
  }
  return leaf_tree(state, manager, conditions, positions, targets, actions);
}

// Conditions that are all products of literals, each as its literals in
// index order. The cofactor of a product by a literal of a variable it
// tests is FALSE or the product without that literal, and the product
// itself for any other variable, so the tree is built from the literal
// lists alone: a product lives on a branch while none of its literals
// contradicts the tests on the way, and at a leaf every living product has
// had all its variables tested (each is in the order, and one a living
// product depends on gets a node), so it is TRUE there.
using literal_list = bdd_literal_list;

// A walk over the tree of the products of `table`, as the construction by
// cofactors would build it: a node stands for the products not contradicted
// by the tests above it (increasing positions, from `live` at the root) and
// tests the first variable of the order, past those tests, that one of them
// depends on; without one it is a leaf, where every product left is TRUE:
// the last one gives the target and the actions, and each one after the
// first is an overlap. `leaves` gives target(i) and actions(i) of product i
// and takes overlap(target, previous target). Only the nodes on the way
// from the root are held.
template <class Leaves>
class product_walk {
 public:
  product_walk(bddpp_manager* manager, const fsm_internal::product_table& table, std::vector<int> live,
               Leaves& leaves)
      : manager_(manager), table_(table), leaves_(leaves) {
    frames_.push_back(std::make_unique<frame>());
    frames_.back()->live = std::move(live);
    settle(*frames_.back(), 0);
  }
  const FSM_dec_node* item() const { return &frames_[level_]->item; }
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
  };

  // The item of the node below the tests of the first d variables of the order.
  void settle(frame& f, std::size_t d) {
    for (; d < table_.depth(); ++d) {
      bool tested = false;
      for (const int i : f.live) {
        if (table_.value(i, d) >= 0) {
          tested = true;
          break;
        }
      }
      if (!tested) continue;  // no product left depends on the variable: it gets no node
      f.d = d;
      f.item = FSM_dec_node(manager_, static_cast<int>(table_.variable(d)), 0);
      return;
    }
    f.d = table_.depth();
    FSM_dec_node leaf(manager_, -1, 0);
    bool found = false;
    for (const int i : f.live) {
      const int target = leaves_.target(i);
      if (found) leaves_.overlap(target, leaf.next_state);
      leaf.next_state = target;
      leaf.actions = leaves_.actions_of(i);
      found = true;
    }
    f.item = leaf;
  }

  bddpp_manager* manager_;
  const fsm_internal::product_table& table_;
  Leaves& leaves_;
  std::vector<std::unique_ptr<frame>> frames_;  // by level, the root first
  std::size_t level_ = 0;                       // the level of the node the walk stands at
};

// The nodes of the tree at the walk, built.
template <class Walk>
std::unique_ptr<BTree_node<FSM_dec_node>> built_from(Walk& walk) {
  auto node = std::make_unique<BTree_node<FSM_dec_node>>(*walk.item());
  // Fresh subtrees: each is linked once, below a node that is not in it.
  walk.child(true, [&] {
    node->right = built_from(walk).release();
    node->right->parent = node.get();
  });
  walk.child(false, [&] {
    node->left = built_from(walk).release();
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

// The tree of products `cubes` (by position; null for a condition that is
// not live) for the live conditions, testing the variables in `order`.
std::unique_ptr<BTree<FSM_dec_node>> build_product_tree(int state, const std::list<long>& order,
                                                        bddpp_manager* manager,
                                                        const std::vector<const literal_list*>& cubes,
                                                        const std::vector<int>& live, const int* targets,
                                                        const bdd* actions) {
  fsm_internal::product_table table(order, cubes.size());
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    if (cubes[i] == nullptr) continue;
    for (const auto& [index, value] : *cubes[i]) table.put(i, index, value);
  }
  array_leaves leaves{state, targets, actions};
  product_walk<array_leaves> walk(manager, table, live, leaves);
  return std::make_unique<BTree<FSM_dec_node>>(built_from(walk));
}

// The conditions that are handles of `manager` and not FALSE, with their
// positions.
std::vector<live_condition> live_conditions(bddpp_manager* manager, int n, const bdd* conditions) {
  std::vector<live_condition> live;
  for (int i = 0; i < n; ++i) {
    if (handle_of(conditions[i], manager) && !manager->Bdd_is_tautology(conditions[i], 0)) {
      live.push_back({i, conditions[i]});
    }
  }
  return live;
}

}  // namespace

std::unique_ptr<BTree<FSM_dec_node>> decision_tree_construction(
    int state, const std::list<long>& order, bddpp_manager* manager, int n, int /*vars_number*/,
    const bdd* conditions, const int* targets, const bdd* actions) {
  if (conditions == nullptr || targets == nullptr || actions == nullptr) n = 0;
  const std::vector<live_condition> live = live_conditions(manager, n, conditions);
  std::vector<literal_list> cubes(static_cast<std::size_t>(std::max(n, 0)));
  std::vector<const literal_list*> cube_of(cubes.size(), nullptr);
  std::vector<int> live_positions;
  bool products = true;
  for (const live_condition& c : live) {
    const std::size_t at = static_cast<std::size_t>(c.position);
    live_positions.push_back(c.position);
    cube_of[at] = &cubes[at];
    products = products && manager->Bdd_cube_literal_list(c.cofactor, cubes[at]);
  }
  if (products && !live.empty()) {
    return build_product_tree(state, order, manager, cube_of, live_positions, targets, actions);
  }
  return build_tree(state, order.begin(), order.end(), manager, live, targets, actions);
}

namespace {

// state_decision_tree of conditions (at least one) that are all products of
// the manager, from their literals: the variable order counts the literals
// (the variables a product depends on), and no product is FALSE, so every
// condition is live.
std::unique_ptr<BTree<FSM_dec_node>> product_decision_tree(
    bddpp_manager* manager, int state, int vars_number, const std::vector<const FSM_transition*>& leaving,
    const std::vector<std::optional<bdd_literal_list>>& products) {
  const std::size_t n = leaving.size();
  std::vector<int> uses(static_cast<std::size_t>(std::max(vars_number, 0)), 0);
  std::vector<const literal_list*> cubes(n);
  std::vector<int> live(n);
  std::vector<int> targets;
  std::vector<bdd> actions;
  targets.reserve(n);
  actions.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    targets.push_back(leaving[i]->post_state);
    actions.push_back(leaving[i]->actions);
    cubes[i] = &*products[i];
    live[i] = static_cast<int>(i);
    for (const auto& literal : *products[i]) {
      if (literal.first >= 0 && literal.first < vars_number) ++uses[static_cast<std::size_t>(literal.first)];
    }
  }
  return build_product_tree(state, fsm_internal::order_by_uses(uses), manager, cubes, live, targets.data(),
                            actions.data());
}

}  // namespace

namespace fsm_internal {

std::unique_ptr<BTree<FSM_dec_node>> tree_by_cofactors(int state, const std::list<long>& order,
                                                       bddpp_manager* manager, int n, const bdd* conditions,
                                                       const int* targets, const bdd* actions) {
  return build_tree(state, order.begin(), order.end(), manager, live_conditions(manager, n, conditions),
                    targets, actions);
}

std::unique_ptr<BTree<FSM_dec_node>> state_decision_tree(
    bddpp_manager* manager, int state, int vars_number,
    const std::vector<const FSM_transition*>& leaving,
    const std::vector<std::optional<bdd_literal_list>>& products) {
  if (manager != nullptr && !leaving.empty() && products.size() == leaving.size() &&
      std::all_of(products.begin(), products.end(), [](const auto& p) { return p.has_value(); })) {
    return product_decision_tree(manager, state, vars_number, leaving, products);
  }
  std::vector<bdd> conditions;
  std::vector<int> targets;
  std::vector<bdd> actions;
  const bool with_products = products.size() == leaving.size();
  for (std::size_t i = 0; i < leaving.size(); ++i) {
    const FSM_transition* t = leaving[i];
    // A product given by its literals alone gets its function back.
    const bool by_literals =
        manager != nullptr && with_products && products[i] && t->expression_trans.node() == nullptr;
    conditions.push_back(by_literals ? manager->Bdd_cube_from_literals(*products[i]) : t->expression_trans);
    targets.push_back(t->post_state);
    actions.push_back(t->actions);
  }
  const int n = static_cast<int>(leaving.size());
  const std::list<long> order =
      decision_tree_variable_order(manager, n, vars_number, conditions.data());
  return decision_tree_construction(state, order, manager, n, vars_number, conditions.data(),
                                    targets.data(), actions.data());
}

}  // namespace fsm_internal

void decision_tree_put_debug(std::ostream& os, bddpp_manager& manager, BTree<FSM_dec_node>& tree,
                             int depth) {
  fsm_internal::put_debug_tree(os, &manager, tree, depth);
}

void decision_tree_put_OC5(std::ostream& os, BTree<FSM_dec_node>& tree,
                           const std::vector<long>& map) {
  built_walk walk{tree};
  put_oc5_walk(os, walk, map);
}

namespace {

// Moves the walk over every node of the tree, right subtrees first.
template <class Walk>
void visit_all(Walk& walk) {
  const FSM_dec_node* const node = walk.item();
  if (node == nullptr || node->is_leaf()) return;
  walk.child(true, [&] { visit_all(walk); });
  walk.child(false, [&] { visit_all(walk); });
}

}  // namespace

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

// The order of the variables the tree of `rows` tests: by number of
// products that depend on them, as product_decision_tree orders them.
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

// The leaves of the products of product_rows, whose overlaps are noted.
struct product_tree::row_leaves {
  const product_rows& rows;
  std::vector<std::pair<int, int>>* overlaps;  // null: not noted
  int target(int i) const { return rows.target(static_cast<std::size_t>(i)); }
  const bdd& actions_of(int i) const { return rows.actions(static_cast<std::size_t>(i)); }
  void overlap(int target, int previous) const {
    if (overlaps != nullptr) overlaps->emplace_back(target, previous);
  }
};

template <class Put>
void product_tree::walk_with(Put put) {
  row_leaves leaves{rows_, walked_ ? nullptr : &overlaps_};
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

}  // namespace fsm_internal
