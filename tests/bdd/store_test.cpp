// Manager, variables and node store: canonicity, variable creation and
// lookup, the hash-consing constructor, manager copies, exact lookups past
// the packed-key range, handles' reference counts and the node self-check.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "bdd_checks.h"
#include "bddpp.h"
#include "ends_run.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

struct abc_manager {
  bddpp_manager m;
  bdd a = m.New_var_last("a");
  bdd b = m.New_var_last("b");
  bdd c = m.New_var_last("c");
  bdd d = m.New_var_last("d");
};

TEST(StoreTest, DifferentConstructionsOfOneFunctionAreEqualHandles) {
  abc_manager s;
  bddpp_manager& m = s.m;
  const bdd &a = s.a, &b = s.b, &c = s.c, &d = s.d;
  struct pair_case {
    const char* label;
    std::function<bdd()> left;
    std::function<bdd()> right;
  };
  const std::vector<pair_case> cases = {
      {"conjunction commutes", [&] { return m.Bdd_and(a, b); }, [&] { return m.Bdd_and(b, a); }},
      {"de Morgan", [&] { return m.Bdd_and(a, b); }, [&] { return m.Bdd_not(m.Bdd_or(m.Bdd_not(a), m.Bdd_not(b))); }},
      {"distribution", [&] { return m.Bdd_and(m.Bdd_or(a, b), m.Bdd_or(a, c)); },
       [&] { return m.Bdd_or(a, m.Bdd_and(b, c)); }},
      {"xor by its two forms", [&] { return m.Bdd_xor(a, c); },
       [&] { return m.Bdd_and(m.Bdd_or(a, c), m.Bdd_not(m.Bdd_and(a, c))); }},
      {"if-then-else against its expansion", [&] { return m.Bdd_ite(b, c, d); },
       [&] { return m.Bdd_or(m.Bdd_and(c, b), m.Bdd_and(d, m.Bdd_not(b))); }},
      {"association, built from the bottom variable up", [&] { return m.Bdd_xor(m.Bdd_xor(a, b), m.Bdd_xor(c, d)); },
       [&] { return m.Bdd_xor(d, m.Bdd_xor(c, m.Bdd_xor(b, a))); }},
      {"consensus term absorbed",
       [&] { return m.Bdd_or(m.Bdd_or(m.Bdd_and(a, b), m.Bdd_and(m.Bdd_not(a), c)), m.Bdd_and(b, c)); },
       [&] { return m.Bdd_ite(a, b, c); }},
      {"tautology", [&] { return m.Bdd_or(m.Bdd_xor(a, d), m.Bdd_xnor(a, d)); }, [&] { return m.Bdd_one(); }},
  };
  for (const pair_case& t : cases) {
    SCOPED_TRACE(t.label);
    EXPECT_EQ(t.left(), t.right());
  }
  EXPECT_NE(m.Bdd_and(a, b), m.Bdd_and(a, c));
  EXPECT_TRUE(store_is_sound(m));
}

TEST(StoreTest, VariablesAreNumberedInCreationOrder) {
  bddpp_manager m;
  EXPECT_EQ(m.nb_vars, 0);
  EXPECT_EQ(m.next_global_id, 2);
  const bdd a = m.New_var_last("a");
  const bdd b = m.New_var_last("b");
  EXPECT_EQ(m.Index_var_by_name("a"), 0);
  EXPECT_EQ(m.Index_var_by_name("b"), 1);
  EXPECT_EQ(m.Index_var_by_name("zz"), -1);
  EXPECT_EQ(m.Name_var_by_index(1), "b");
  EXPECT_EQ(m.Bdd_var_by_name("b"), b);
  EXPECT_EQ(m.Bdd_var_by_name("zz"), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_var_by_id(0), a);
  EXPECT_EQ(m.Bdd_var_by_index(1), b);
  EXPECT_EQ(a.node()->global_id, 2);
  EXPECT_EQ(b.node()->global_id, 3);
  EXPECT_EQ(m.Bdd_version(), "4.7");
  EXPECT_TRUE(store_is_sound(m));
}

TEST(StoreTest, ExistingNameCreatesNothing) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  m.New_var_last("b");
  const long nodes = m.next_global_id;
  EXPECT_EQ(m.New_var_last("a"), a);
  EXPECT_EQ(m.New_node_var_last("a"), a.node());
  EXPECT_EQ(m.nb_vars, 2);
  EXPECT_EQ(m.next_global_id, nodes);
  EXPECT_TRUE(store_is_sound(m));
}

TEST(StoreTest, SeventeenthVariableDoublesTheCapacity) {
  bddpp_manager m;
  std::vector<bdd> vars;
  for (int i = 0; i < 16; ++i) vars.push_back(m.New_var_last("v" + std::to_string(i)));
  EXPECT_EQ(m.max_vars, 16);
  const bdd f = m.Bdd_and(vars[3], m.Bdd_not(vars[15]));
  vars.push_back(m.New_var_last("v16"));
  EXPECT_EQ(m.max_vars, 32);
  EXPECT_EQ(m.nb_vars, 17);
  for (long i = 0; i < 17; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.Name_var_by_index(i), "v" + std::to_string(i));
    EXPECT_EQ(m.Bdd_var_by_index(i), vars[static_cast<std::size_t>(i)]);
    EXPECT_EQ(m.Bdd_var_by_name("v" + std::to_string(i)), vars[static_cast<std::size_t>(i)]);
    EXPECT_EQ(m.index_of_id[static_cast<std::size_t>(i)], i);
    EXPECT_EQ(m.id_of_index[static_cast<std::size_t>(i)], i);
  }
  EXPECT_EQ(m.Bdd_and(vars[3], m.Bdd_not(vars[15])), f);
  EXPECT_TRUE(store_is_sound(m));
}

TEST(StoreTest, VariableLookupOutOfRange) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  EXPECT_EQ(m.Bdd_var_by_index(-1), m.Bdd_one());

  struct range_case {
    const char* label;
    std::function<bdd()> call;
    bdd expected;
    std::string message;
  };
  const std::vector<range_case> cases = {
      {"index nb_vars", [&] { return m.Bdd_var_by_index(1); }, bdd(),
       "calling bddpp_manager::Bdd_var_by_index() with index= 1 :out of range!\n"},
      {"index -2", [&] { return m.Bdd_var_by_index(-2); }, bdd(),
       "calling bddpp_manager::Bdd_var_by_index() with index= -2 :out of range!\n"},
      {"id nb_vars", [&] { return m.Bdd_var_by_id(1); }, m.Bdd_zero(),
       "calling bddpp_manager::Bdd_var_by_id() with id= 1 :out of range!\n"},
      {"id -1", [&] { return m.Bdd_var_by_id(-1); }, m.Bdd_zero(),
       "calling bddpp_manager::Bdd_var_by_id() with id= -1 :out of range!\n"},
  };
  for (const range_case& t : cases) {
    SCOPED_TRACE(t.label);
    CaptureStderr();
    const bdd got = t.call();
    EXPECT_EQ(GetCapturedStderr(), t.message);
    EXPECT_EQ(got, t.expected);
  }
  EXPECT_EQ(m.Name_var_by_index(1), "?");
}

TEST(StoreTest, FindOrCreateFoldsSigns) {
  abc_manager s;
  bddpp_manager& m = s.m;
  bdd_node* one = m.one_node;
  bdd_node* b_node = s.b.node();
  struct sign_case {
    int then_sign;
    int else_sign;
    bdd_node* expected;
    int expected_sign;  // sign after the call, from 1
  };
  const std::vector<sign_case> cases = {
      {1, 1, one, 1},
      {1, -1, b_node, 1},
      {-1, 1, b_node, -1},
      {-1, -1, one, -1},
  };
  const long nodes = m.next_global_id;
  for (const sign_case& t : cases) {
    SCOPED_TRACE(testing::Message() << "signs (" << t.then_sign << "," << t.else_sign << ")");
    int sign = 1;
    EXPECT_EQ(m.Find_or_create_bdd_node(1, t.then_sign, t.else_sign, one, one, sign), t.expected);
    EXPECT_EQ(sign, t.expected_sign);
  }
  EXPECT_EQ(m.next_global_id, nodes);

  // A node over b with children c and d: created once, then found, whatever
  // the sign of its then edge.
  int sign = 1;
  bdd_node* n = m.Find_or_create_bdd_node(1, 1, -1, s.c.node(), s.d.node(), sign);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->global_id, nodes);
  EXPECT_EQ(n->else_link_type, -1);
  EXPECT_EQ(sign, 1);
  sign = 1;
  EXPECT_EQ(m.Find_or_create_bdd_node(1, -1, 1, s.c.node(), s.d.node(), sign), n);
  EXPECT_EQ(sign, -1);
  EXPECT_EQ(m.next_global_id, nodes + 1);
  EXPECT_EQ(bdd(&m, 1, n), m.Bdd_ite(s.b, s.c, m.Bdd_not(s.d)));

  sign = 1;
  EXPECT_EQ(m.Find_or_create_bdd_node(-1, 1, 1, s.c.node(), s.d.node(), sign), one);
  EXPECT_EQ(m.Find_or_create_bdd_node(-2, 1, 1, s.c.node(), s.d.node(), sign), nullptr);
  EXPECT_EQ(m.Find_or_create_bdd_node(4, 1, -1, s.c.node(), s.d.node(), sign), nullptr);
  EXPECT_TRUE(store_is_sound(m));
}

TEST(StoreTest, FindOrCreateRefusesChildrenAboveTheNode) {
  abc_manager s;
  bddpp_manager& m = s.m;
  struct order_case {
    const char* label;
    long index;
    bdd_node* then_node;
    bdd_node* else_node;
    std::string message;
  };
  const std::string first = "FATAL ERROR: Bad call of bddpp_manager::Find_or_create_bdd_node():\n";
  const std::vector<order_case> cases = {
      {"then child above", 2, s.b.node(), s.d.node(), first + "  index 2 is not less than its then node index (1)\n"},
      {"else child at the same index", 2, s.d.node(), s.c.node(),
       first + "  index 2 is not less than its else node index (2)\n"},
      {"both children wrong: the then child is named", 3, s.a.node(), s.b.node(),
       first + "  index 3 is not less than its then node index (0)\n"},
  };
  const long nodes = m.next_global_id;
  for (const order_case& t : cases) {
    SCOPED_TRACE(t.label);
    int sign = 1;
    CaptureStderr();
    bdd_node* got = m.Find_or_create_bdd_node(t.index, 1, -1, t.then_node, t.else_node, sign);
    EXPECT_EQ(GetCapturedStderr(), t.message);
    EXPECT_EQ(got, nullptr);
  }
  EXPECT_EQ(m.next_global_id, nodes);
  EXPECT_TRUE(store_is_sound(m));
}

TEST(StoreTest, CopiedManagerHoldsOnlyTheVariables) {
  bddpp_manager m;
  std::vector<bdd> vars;
  for (const char* name : {"x", "y", "z"}) vars.push_back(m.New_var_last(name));
  const bdd f = m.Bdd_xor(m.Bdd_and(vars[0], vars[1]), vars[2]);
  ASSERT_GT(m.unique_table.size(), 3u);

  bddpp_manager copy(&m);
  EXPECT_EQ(copy.nb_vars, 3);
  EXPECT_EQ(copy.max_vars, m.max_vars);
  EXPECT_EQ(copy.next_global_id, 5);
  EXPECT_EQ(copy.unique_table.size(), 3u);
  EXPECT_EQ(copy.gc_calls, 0);
  for (long i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(copy.Name_var_by_index(i), m.Name_var_by_index(i));
    EXPECT_EQ(copy.Index_var_by_name(m.Name_var_by_index(i)), i);
    EXPECT_EQ(copy.var_nodes[static_cast<std::size_t>(i)]->global_id, i + 2);
    EXPECT_EQ(copy.id_of_index[static_cast<std::size_t>(i)], m.id_of_index[static_cast<std::size_t>(i)]);
  }
  // New variables go on independently.
  copy.New_var_last("w");
  EXPECT_EQ(copy.nb_vars, 4);
  EXPECT_EQ(m.nb_vars, 3);
  EXPECT_EQ(m.Index_var_by_name("w"), -1);
  EXPECT_TRUE(store_is_sound(m));
  EXPECT_TRUE(store_is_sound(copy));
}

// Past 2^20 global ids the packed key of a node over a can spill into the
// variable field and equal the key of a node over b: lookups must still tell
// them apart, and the statistics list both under the same key, by creation.
TEST(StoreTest, NodesWithEqualPackedKeysAreBothKept) {
  abc_manager s;
  bddpp_manager& m = s.m;
  const long far = (1L << 20) + s.c.node()->global_id;
  int sign = 1;
  bdd_node* over_b = m.Find_or_create_bdd_node(1, 1, -1, s.c.node(), s.d.node(), sign);
  m.next_global_id = far;
  const bdd bc = m.Bdd_and(s.b, s.c);
  ASSERT_EQ(bc.node()->global_id, far);
  sign = 1;
  bdd_node* over_a = m.Find_or_create_bdd_node(0, 1, -1, bc.node(), s.d.node(), sign);
  ASSERT_NE(over_a, nullptr);
  ASSERT_NE(over_a, over_b);
  EXPECT_EQ(over_a->signature, over_b->signature);

  sign = 1;
  EXPECT_EQ(m.Find_or_create_bdd_node(1, 1, -1, s.c.node(), s.d.node(), sign), over_b);
  EXPECT_EQ(m.Find_or_create_bdd_node(0, 1, -1, bc.node(), s.d.node(), sign), over_a);
  EXPECT_EQ(bdd(&m, 1, over_a), m.Bdd_ite(s.a, bc, m.Bdd_not(s.d)));
  EXPECT_EQ(bdd(&m, 1, over_b), m.Bdd_ite(s.b, s.c, m.Bdd_not(s.d)));

  std::ostringstream stats;
  m.Bdd_stats(stats);
  const std::string key = std::to_string(over_b->signature);
  const std::string line_b = std::to_string(over_b->global_id) + ": " + key + " = 1 4 5 inverse (";
  const std::string line_a = std::to_string(over_a->global_id) + ": " + key + " = 1 4 5 inverse (";
  const std::size_t at_b = stats.str().find(line_b);
  const std::size_t at_a = stats.str().find(line_a);
  EXPECT_NE(at_b, std::string::npos) << stats.str();
  EXPECT_NE(at_a, std::string::npos) << stats.str();
  EXPECT_LT(at_b, at_a);
  EXPECT_TRUE(store_is_sound(m));
}

TEST(StoreTest, HandlesCountTheirReferences) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  bdd_node* n = a.node();
  const int base = n->refs;
  {
    bdd copy(a);
    EXPECT_EQ(n->refs, base + 1);
    bdd other = m.Bdd_one();
    other = copy;
    EXPECT_EQ(n->refs, base + 2);
    other = other;
    EXPECT_EQ(n->refs, base + 2);
    bdd moved(std::move(other));
    EXPECT_EQ(n->refs, base + 2);
    EXPECT_EQ(other, bdd());
    moved = m.Bdd_zero();
    EXPECT_EQ(n->refs, base + 1);
  }
  EXPECT_EQ(n->refs, base);
  // A parent node holds a reference on each child.
  const bdd b = m.New_var_last("b");
  const int b_refs = b.node()->refs;
  const bdd ab = m.Bdd_and(a, b);
  EXPECT_EQ(b.node()->refs, b_refs + 1);
  EXPECT_EQ(ab.node()->refs, 1);
}

TEST(StoreTest, NodeSelfCheck) {
  abc_manager s;
  bddpp_manager& m = s.m;
  EXPECT_EQ(m.one_node->is_correct(), 1);
  EXPECT_EQ(m.Bdd_xor(s.a, m.Bdd_and(s.b, s.c)).node()->is_correct(), 1);

  // Hand-made nodes: a child above its parent, an unknown variable, no manager.
  bdd_node inverted(&m, 1000, 1, 0, -1, s.a.node(), m.one_node);
  EXPECT_EQ(inverted.is_correct(), 0);
  bdd_node unknown(&m, 1001, 9, 0, -1, m.one_node, m.one_node);
  EXPECT_EQ(unknown.is_correct(), 0);
  bdd_node loose(nullptr, 1002, 0, 0, -1, s.b.node(), m.one_node);
  EXPECT_EQ(loose.is_correct(), 0);
  bdd_node parent(&m, 1003, 0, 0, -1, &inverted, m.one_node);
  EXPECT_EQ(parent.is_correct(), 0);
}

TEST(StoreTest, HandMadeNodeLeavesTheTableWhenDestroyed) {
  abc_manager s;
  bddpp_manager& m = s.m;
  const std::size_t size = m.unique_table.size();
  {
    bdd_node extra(&m, 1000, 0, 0, -1, s.c.node(), s.d.node());
    EXPECT_EQ(m.unique_table.size(), size + 1);
    EXPECT_EQ(m.unique_table.find(0, -1, s.c.node(), s.d.node()), &extra);
    // Operations find it like any node, and remember it as a result.
    EXPECT_EQ(m.Bdd_ite(s.a, s.c, m.Bdd_not(s.d)).node(), &extra);
  }
  EXPECT_EQ(m.unique_table.find(0, -1, s.c.node(), s.d.node()), nullptr);
  // Once it is gone the same operation builds its own node.
  const bdd again = m.Bdd_ite(s.a, s.c, m.Bdd_not(s.d));
  ASSERT_NE(again.node(), nullptr);
  EXPECT_EQ(m.unique_table.find(0, -1, s.c.node(), s.d.node()), again.node());
  EXPECT_TRUE(store_is_sound(m));
}

TEST(StoreTest, MarksAndNumbering) {
  abc_manager s;
  bddpp_manager& m = s.m;
  // a ? (b.c) : !(b.c): the node of b.c is reached twice.
  const bdd bc = m.Bdd_and(s.b, s.c);
  const bdd f = m.Bdd_xnor(s.a, bc);
  EXPECT_EQ(m.Bdd_incremental_id(f.node(), 7), 11);
  EXPECT_EQ(f.node()->local_id, 7);
  EXPECT_EQ(bc.node()->local_id, 8);
  EXPECT_EQ(s.c.node()->local_id, 9);
  EXPECT_EQ(m.one_node->local_id, 10);
  // Marked nodes are skipped until the marks are cleared.
  EXPECT_EQ(m.Bdd_incremental_id(f.node(), 0), 0);
  m.Bdd_clear_marks(bc.node());
  EXPECT_EQ(f.node()->mark, 1);
  EXPECT_EQ(m.Bdd_incremental_id(bc.node(), 20), 23);
  m.Bdd_global_clear_marks();
  EXPECT_EQ(f.node()->mark, 0);
  EXPECT_EQ(m.one_node->mark, 0);

  CaptureStderr();
  EXPECT_EQ(m.Bdd_incremental_id(nullptr, 5), 5);
  EXPECT_EQ(GetCapturedStderr(), "Warning: call bddpp_manager::Bdd_incremental_id() with null reference!\n");
}

TEST(StoreDeathTest, ChildWithNegativeGlobalIdIsFatal) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  bdd_node broken(nullptr, -4, -1, 0, 1, nullptr, nullptr);
  EXPECT_RUN_ENDS(bdd_node_signature(0, 1, &broken, m.one_node), 1,
                  "ERROR in bdd_node_signature\\(\\): then node have a bad global id!");
  EXPECT_RUN_ENDS(bdd_node_signature(0, 1, m.one_node, &broken), 1,
                  "ERROR in bdd_node_signature\\(\\): else node have a bad global id!");
  EXPECT_EQ(bdd_node_signature(-3, 1, nullptr, nullptr), -3);
}

}  // namespace
