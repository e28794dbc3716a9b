// Test-only checks of the BDD engine.
//
// store_is_sound(m), meant to end every BDD test: EXPECT_TRUE(store_is_sound(m));
// It checks, for every node of the unique table: it belongs to the manager and
// has a known variable; no other node has its identity (variable, then child,
// else child, else link type) and the table finds it by that identity; it is
// reduced (no then child equal to a normal else child); its non-constant
// children lie strictly below it in the order; its support is its variable
// plus its children's; its packed key and global id are consistent. It also
// checks that each variable's node is in the table with the variable shape.
//
// Truth tables: functions over the first n <= 6 variables of a manager as
// 64-bit words, bit k being the value where the variable at index i has
// bit i of k.
#ifndef VORLISK_TESTS_BDD_CHECKS_H
#define VORLISK_TESTS_BDD_CHECKS_H

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <sstream>
#include <cstdint>
#include <tuple>
#include <vector>

#include "bddpp.h"

inline ::testing::AssertionResult store_is_sound(const bddpp_manager& m) {
  std::ostringstream faults;
  const auto level = [&m](const bdd_node* n) -> long {
    return n->var_id < 0 ? -1 : m.index_of_id[static_cast<std::size_t>(n->var_id)];
  };
  std::set<std::tuple<long, const bdd_node*, const bdd_node*, int>> identities;
  std::set<long> global_ids;
  std::size_t visited = 0;
  m.unique_table.for_each([&](bdd_node* n) {
    ++visited;
    std::ostringstream where;
    where << "node " << n->global_id << ": ";
    if (n->manager != &m) faults << where.str() << "foreign manager\n";
    if (n->var_id < 0 || n->var_id >= m.nb_vars) {
      faults << where.str() << "variable id " << n->var_id << " unknown\n";
      return;
    }
    if (n->then_node == nullptr || n->else_node == nullptr) {
      faults << where.str() << "null child\n";
      return;
    }
    if (!identities.emplace(n->var_id, n->then_node, n->else_node, n->else_link_type).second)
      faults << where.str() << "duplicate identity\n";
    if (m.unique_table.find(n->var_id, n->else_link_type, n->then_node, n->else_node) != n)
      faults << where.str() << "not found by its identity\n";
    if (n->else_link_type != 1 && n->else_link_type != -1)
      faults << where.str() << "else link type " << n->else_link_type << "\n";
    if (n->then_node == n->else_node && n->else_link_type == 1) faults << where.str() << "not reduced\n";
    for (const bdd_node* child : {n->then_node, n->else_node}) {
      if (child != m.one_node && level(child) <= level(n))
        faults << where.str() << "child " << child->global_id << " not below\n";
    }
    bdd_support expected{n->var_id};
    for (const bdd_node* child : {n->then_node, n->else_node}) {
      bdd_support merged;
      std::set_union(expected.begin(), expected.end(), child->support->begin(), child->support->end(),
                     std::back_inserter(merged));
      expected.swap(merged);
    }
    if (*n->support != expected) faults << where.str() << "wrong support\n";
    if (n->signature != bdd_node_signature(n->var_id, n->else_link_type, n->then_node, n->else_node))
      faults << where.str() << "wrong packed key\n";
    if (n->global_id < 2 || n->global_id >= m.next_global_id || !global_ids.insert(n->global_id).second)
      faults << where.str() << "bad or repeated global id\n";
  });
  if (visited != m.unique_table.size())
    faults << "table size " << m.unique_table.size() << " but " << visited << " nodes\n";
  for (long id = 0; id < m.nb_vars; ++id) {
    const bdd_node* v = m.var_nodes[static_cast<std::size_t>(id)];
    if (v == nullptr || v->var_id != id || v->then_node != m.one_node || v->else_node != m.one_node ||
        v->else_link_type != -1 || m.unique_table.find(id, -1, m.one_node, m.one_node) != v)
      faults << "variable " << id << ": bad variable node\n";
  }
  if (m.one_node == nullptr || m.one_node->global_id != 1 || m.one_node->var_id != -1) faults << "bad constant node\n";
  if (faults.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << faults.str();
}

// A manager with variables a, b, c, d, e at indexes 0 .. 4.
struct five_vars {
  bddpp_manager m;
  std::vector<bdd> v;
  five_vars() {
    for (const char* name : {"a", "b", "c", "d", "e"}) v.push_back(m.New_var_last(name));
  }
  // The literal of the variable at `index`: positive for value 1, else negative.
  bdd lit(int index, int value) { return value == 1 ? v[index] : m.Bdd_not(v[index]); }
};

// The truth table of f over the variables at indexes 0 .. n-1 (f must not
// depend on others), read by full evaluation.
inline uint64_t truth_table(bddpp_manager& m, const bdd& f, int n) {
  uint64_t table = 0;
  std::vector<int> v(static_cast<std::size_t>(m.nb_vars), 0);
  for (uint64_t k = 0; k < (uint64_t{1} << n); ++k) {
    for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = static_cast<int>((k >> i) & 1);
    if (m.Bdd_eval_for_literal(f, v.data()) == 1) table |= uint64_t{1} << k;
  }
  return table;
}

// Mask of the 2^n meaningful bits of a truth table.
inline uint64_t table_mask(int n) { return n == 6 ? ~uint64_t{0} : (uint64_t{1} << (1 << n)) - 1; }

// The function of a truth table, built by Shannon expansion on the variables
// in order.
inline bdd from_truth_table(bddpp_manager& m, uint64_t table, int n, int first = 0, uint64_t k = 0) {
  if (first == n) return ((table >> k) & 1) != 0 ? m.Bdd_one() : m.Bdd_zero();
  const bdd high = from_truth_table(m, table, n, first + 1, k | (uint64_t{1} << first));
  const bdd low = from_truth_table(m, table, n, first + 1, k);
  return m.Bdd_ite(1, first, high, low);
}

#endif
