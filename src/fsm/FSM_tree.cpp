// Per-state decision trees: their items, the order of the tested variables,
// the construction by cofactors, and the entries that pick the construction
// from the literals of products (FSM_tree_products.cpp) where every condition
// is one.
#include "FSM.h"
#include "FSM_tree_internal.h"
#include "FSM_tree_walk.h"

#include <algorithm>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

using fsm_internal::handle_of;
using fsm_internal::report_overlap;

FSM_dec_node::FSM_dec_node(bddpp_manager* manager, int var_index, int next_state, const bdd& actions)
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

std::list<long> decision_tree_variable_order(bddpp_manager* manager, int n, int vars_number, const bdd* conditions) {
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

// The leaf of a valuation: the target and actions of the condition that is
// TRUE there. Every further TRUE condition is reported and replaces the one
// before it.
FSM_dec_node leaf_item(int state, bddpp_manager* manager, int n, const bdd* conditions, const int* targets,
                       const bdd* actions) {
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

// The conditions of a state that can still be TRUE below a tree node: their
// positions in the state's arrays, increasing, with their cofactors along the
// path. A condition that is FALSE on the path, or that is no function of the
// manager, is never TRUE at a leaf and depends on no variable, so leaving it
// out changes neither the tree nor its messages.
struct live_condition {
  int position;
  bdd cofactor;
};

std::vector<live_condition> cofactors_of(bddpp_manager* manager, const std::vector<live_condition>& live,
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
                                                         conditions.data(), leaf_targets.data(), leaf_actions.data()));
}

std::unique_ptr<BTree<FSM_dec_node>> build_tree(int state, std::list<long>::const_iterator next,
                                                std::list<long>::const_iterator end, bddpp_manager* manager,
                                                const std::vector<live_condition>& live, const int* targets,
                                                const bdd* actions) {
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
    const auto left = build_tree(state, std::next(next), end, manager, cofactors_of(manager, live, manager->Bdd_not(x)),
                                 targets, actions);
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

std::unique_ptr<BTree<FSM_dec_node>> decision_tree_construction(int state, const std::list<long>& order,
                                                                bddpp_manager* manager, int n, int /*vars_number*/,
                                                                const bdd* conditions, const int* targets,
                                                                const bdd* actions) {
  if (conditions == nullptr || targets == nullptr || actions == nullptr) n = 0;
  const std::vector<live_condition> live = live_conditions(manager, n, conditions);
  std::vector<bdd_literal_list> cubes(static_cast<std::size_t>(std::max(n, 0)));
  std::vector<const bdd_literal_list*> cube_of(cubes.size(), nullptr);
  std::vector<int> live_positions;
  bool products = true;
  for (const live_condition& c : live) {
    const std::size_t at = static_cast<std::size_t>(c.position);
    live_positions.push_back(c.position);
    cube_of[at] = &cubes[at];
    products = products && manager->Bdd_cube_literal_list(c.cofactor, cubes[at]);
  }
  if (products && !live.empty()) {
    return fsm_internal::build_product_tree(state, order, manager, cube_of, live_positions, targets, actions);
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
  std::vector<const bdd_literal_list*> cubes(n);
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
  return fsm_internal::build_product_tree(state, fsm_internal::order_by_uses(uses), manager, cubes, live,
                                          targets.data(), actions.data());
}

}  // namespace

namespace fsm_internal {

std::unique_ptr<BTree<FSM_dec_node>> tree_by_cofactors(int state, const std::list<long>& order, bddpp_manager* manager,
                                                       int n, const bdd* conditions, const int* targets,
                                                       const bdd* actions) {
  return build_tree(state, order.begin(), order.end(), manager, live_conditions(manager, n, conditions), targets,
                    actions);
}

std::unique_ptr<BTree<FSM_dec_node>> state_decision_tree(bddpp_manager* manager, int state, int vars_number,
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
  const std::list<long> order = decision_tree_variable_order(manager, n, vars_number, conditions.data());
  return decision_tree_construction(state, order, manager, n, vars_number, conditions.data(), targets.data(),
                                    actions.data());
}

}  // namespace fsm_internal
