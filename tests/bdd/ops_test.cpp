// Boolean operations: terminal cases, agreement with truth tables, top
// variable and cofactors, literal tests, dependency queries, projection on
// the first variables, rebuilding in another manager and fatal paths
// (numbering_test.cpp: the numbering of the cached operations).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bdd_checks.h"
#include "bddpp.h"
#include "ends_run.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

TEST(OpsTest, TerminalCasesCreateNoNode) {
  five_vars s;
  bddpp_manager& m = s.m;
  const bdd g = m.Bdd_or(m.Bdd_and(s.v[0], s.v[1]), s.v[2]);
  const bdd ng = m.Bdd_not(g);
  const bdd one = m.Bdd_one();
  const bdd zero = m.Bdd_zero();
  struct terminal_case {
    const char* label;
    std::function<bdd()> op;
    bdd expected;
  };
  const std::vector<terminal_case> cases = {
      {"TRUE and g", [&] { return m.Bdd_and(one, g); }, g},
      {"g and TRUE", [&] { return m.Bdd_and(g, one); }, g},
      {"FALSE and g", [&] { return m.Bdd_and(zero, g); }, zero},
      {"g and FALSE", [&] { return m.Bdd_and(ng, zero); }, zero},
      {"g and g", [&] { return m.Bdd_and(g, g); }, g},
      {"g and not g", [&] { return m.Bdd_and(g, ng); }, zero},
      {"FALSE or g", [&] { return m.Bdd_or(zero, g); }, g},
      {"g or FALSE", [&] { return m.Bdd_or(ng, zero); }, ng},
      {"TRUE or g", [&] { return m.Bdd_or(one, g); }, one},
      {"g or TRUE", [&] { return m.Bdd_or(g, one); }, one},
      {"g or g", [&] { return m.Bdd_or(ng, ng); }, ng},
      {"g or not g", [&] { return m.Bdd_or(g, ng); }, one},
      {"g xor g", [&] { return m.Bdd_xor(g, g); }, zero},
      {"TRUE and FALSE", [&] { return m.Bdd_and(one, zero); }, zero},
      {"FALSE or FALSE", [&] { return m.Bdd_or(zero, zero); }, zero},
  };
  const long nodes = m.next_global_id;
  for (const terminal_case& t : cases) {
    SCOPED_TRACE(t.label);
    EXPECT_EQ(t.op(), t.expected);
  }
  EXPECT_EQ(m.next_global_id, nodes);
  EXPECT_EQ(m.Bdd_equiv(g, g), 1);
  EXPECT_EQ(m.Bdd_equiv(g, ng), 0);
  EXPECT_EQ(m.Bdd_equiv(g, m.Bdd_or(s.v[2], m.Bdd_and(s.v[1], s.v[0]))), 1);
}

TEST(OpsTest, ConjunctionOfTwoLiteralsCreatesOneNode) {
  five_vars s;
  bddpp_manager& m = s.m;
  struct literal_case {
    int first;
    int first_sign;
    int second;
    int second_sign;
  };
  const std::vector<literal_case> cases = {
      {0, 1, 1, 1},
      {3, 1, 1, 1},
      {0, -1, 4, 1},
      {4, -1, 2, -1},
  };
  for (const literal_case& t : cases) {
    SCOPED_TRACE(testing::Message() << t.first << "," << t.second);
    const bdd x = t.first_sign == 1 ? s.v[t.first] : m.Bdd_not(s.v[t.first]);
    const bdd y = t.second_sign == 1 ? s.v[t.second] : m.Bdd_not(s.v[t.second]);
    const long nodes = m.next_global_id;
    const bdd r = m.Bdd_and(x, y);
    EXPECT_EQ(m.next_global_id, nodes + 1);
    EXPECT_EQ(r.node()->global_id, nodes);
    EXPECT_EQ(m.Bdd_if_index(r), std::min(t.first, t.second));
    EXPECT_EQ(m.Bdd_and(y, x), r);
    EXPECT_EQ(m.next_global_id, nodes + 1);
  }
  EXPECT_TRUE(store_is_sound(m));
}

TEST(OpsTest, OperationsAgreeWithTruthTables) {
  five_vars s;
  bddpp_manager& m = s.m;
  const int n = 5;
  const uint64_t mask = table_mask(n);
  std::mt19937_64 random(12345);
  std::vector<uint64_t> tables = {0, mask, 0xAAAAAAAAull, 0xCCCCCCCCull, 0xF0F0F0F0ull};
  for (int i = 0; i < 20; ++i) tables.push_back(random() & mask);
  std::vector<bdd> functions;
  for (uint64_t t : tables) {
    functions.push_back(from_truth_table(m, t, n));
    ASSERT_EQ(truth_table(m, functions.back(), n), t);
  }
  ASSERT_EQ(functions[2], s.v[0]);
  for (std::size_t i = 0; i < tables.size(); ++i) {
    for (std::size_t j = 0; j < tables.size(); ++j) {
      SCOPED_TRACE(testing::Message() << "functions " << i << " and " << j);
      const uint64_t f = tables[i];
      const uint64_t g = tables[j];
      const uint64_t h = tables[(i + j) % tables.size()];
      const bdd& bf = functions[i];
      const bdd& bg = functions[j];
      const bdd& bh = functions[(i + j) % tables.size()];
      EXPECT_EQ(truth_table(m, m.Bdd_and(bf, bg), n), f & g);
      EXPECT_EQ(truth_table(m, m.Bdd_or(bf, bg), n), f | g);
      EXPECT_EQ(truth_table(m, m.Bdd_xor(bf, bg), n), f ^ g);
      EXPECT_EQ(truth_table(m, m.Bdd_xnor(bf, bg), n), ~(f ^ g) & mask);
      EXPECT_EQ(truth_table(m, m.Bdd_and(m.Bdd_not(bf), bg), n), ~f & g & mask);
      EXPECT_EQ(truth_table(m, m.Bdd_ite(bf, bg, bh), n), (f & g) | (~f & h & mask));
      EXPECT_EQ(m.Bdd_imply(bf, bg), (f & ~g) == 0 ? 1 : 0);
      EXPECT_EQ(m.Bdds_excl(bf, bg), (f & g) == 0 ? 1 : 0);
      EXPECT_EQ(m.Bdd_equiv(bf, bg), f == g ? 1 : 0);
      EXPECT_EQ(bf == bg, f == g);
    }
  }
  EXPECT_TRUE(store_is_sound(m));
}

TEST(OpsTest, IfThenElseOnAVariableIndex) {
  five_vars s;
  bddpp_manager& m = s.m;
  const bdd g = m.Bdd_and(s.v[3], s.v[4]);
  const bdd h = s.v[2];
  EXPECT_EQ(m.Bdd_ite(1, 1, g, h), m.Bdd_ite(s.v[1], g, h));
  EXPECT_EQ(m.Bdd_ite(-1, 1, g, h), m.Bdd_ite(m.Bdd_not(s.v[1]), g, h));
  EXPECT_EQ(m.Bdd_ite(1, -1, g, h), g);
}

TEST(OpsTest, TopVariableAndCofactors) {
  five_vars s;
  bddpp_manager& m = s.m;
  const bdd& b = s.v[1];
  const bdd& d = s.v[3];
  const bdd f = m.Bdd_not(m.Bdd_ite(b, d, m.Bdd_not(s.v[4])));
  EXPECT_EQ(m.Bdd_if(f), b);
  EXPECT_EQ(m.Bdd_if_index(f), 1);
  EXPECT_EQ(m.Bdd_then(f), m.Bdd_not(d));
  EXPECT_EQ(m.Bdd_else(f), s.v[4]);
  EXPECT_EQ(m.Bdd_if_index(m.Bdd_one()), -1);
  EXPECT_EQ(m.Bdd_if_index(m.Bdd_zero()), -1);

  struct bad_if_case {
    const char* label;
    bdd f;
    const char* index;
  };
  for (const bad_if_case& t : std::vector<bad_if_case>{
           {"TRUE", m.Bdd_one(), "-1"}, {"FALSE", m.Bdd_zero(), "-1"}, {"null handle", bdd(), "-3"}}) {
    SCOPED_TRACE(t.label);
    CaptureStderr();
    EXPECT_EQ(m.Bdd_if(t.f), m.Bdd_zero());
    EXPECT_EQ(GetCapturedStderr(),
              std::string("\ncalling bddpp_manager::Bdd_if() with bdd index= ") + t.index + " :out of range!\n");
  }

  bddpp_manager other;
  const bdd foreign = other.New_var_last("a");
  for (const bdd& h : {foreign, bdd()}) {
    CaptureStderr();
    EXPECT_EQ(m.Bdd_if_index(h), -3);
    EXPECT_EQ(GetCapturedStderr(), "Error in bddpp_manager::Bdd_if_index(): bad Bdd manager or bdd not initialized!\n");
  }
}

TEST(OpsTest, LiteralAndConstantTests) {
  five_vars s;
  bddpp_manager& m = s.m;
  const bdd& a = s.v[0];
  struct kind_case {
    const char* label;
    bdd f;
    int var, negvar, is_true, is_false;
  };
  const std::vector<kind_case> cases = {
      {"a", a, 1, 0, 0, 0},
      {"!a", m.Bdd_not(a), 0, 1, 0, 0},
      {"a.b", m.Bdd_and(a, s.v[1]), 0, 0, 0, 0},
      {"!(a.b)", m.Bdd_not(m.Bdd_and(a, s.v[1])), 0, 0, 0, 0},
      {"TRUE", m.Bdd_one(), 0, 0, 1, 0},
      {"FALSE", m.Bdd_zero(), 0, 0, 0, 1},
      {"null handle", bdd(), 0, 0, 0, 0},
  };
  for (const kind_case& t : cases) {
    SCOPED_TRACE(t.label);
    EXPECT_EQ(m.Bdd_is_var(t.f), t.var);
    EXPECT_EQ(m.Bdd_is_negvar(t.f), t.negvar);
    EXPECT_EQ(m.Bdd_is_one_tautologic(t.f), t.is_true);
    EXPECT_EQ(m.Bdd_is_zero_tautologic(t.f), t.is_false);
    EXPECT_EQ(m.Bdd_is_tautology(t.f, 1), t.is_true);
    EXPECT_EQ(m.Bdd_is_tautology(t.f, 0), t.is_false);
    EXPECT_EQ(m.Bdd_is_tautology(t.f), t.is_true | t.is_false);
  }
}

TEST(OpsTest, DependencyQueries) {
  five_vars s;
  bddpp_manager& m = s.m;
  const bdd& a = s.v[0];
  const bdd& c = s.v[2];
  const bdd& e = s.v[4];
  const bdd f = m.Bdd_xor(a, m.Bdd_and(c, e));
  const bdd one = m.Bdd_one();
  const bdd zero = m.Bdd_zero();

  struct depends_case {
    const char* label;
    bdd f;
    bdd v;
    int expected;
  };
  const std::vector<depends_case> cases = {
      {"f on a", f, a, 1},
      {"f on e, any sign", m.Bdd_not(f), m.Bdd_not(e), 1},
      {"f on b", f, s.v[1], 0},
      {"TRUE on TRUE", one, one, 1},
      {"FALSE on TRUE", zero, one, 1},
      {"f on TRUE", f, one, 0},
      {"TRUE on a", one, a, 0},
      {"c.e on c.e", m.Bdd_and(c, e), m.Bdd_and(c, e), 1},
  };
  for (const depends_case& t : cases) {
    SCOPED_TRACE(t.label);
    EXPECT_EQ(m.Bdd_depends_on(t.f, t.v), t.expected);
  }

  EXPECT_EQ(m.set_of_id_depend_on(f), (std::set<long>{0, 2, 4}));
  EXPECT_EQ(m.set_of_index_depend_on(f), (std::set<long>{0, 2, 4}));
  EXPECT_TRUE(m.set_of_id_depend_on(one).empty());
  EXPECT_EQ(m.Variable_awaited(f, 2), 1);
  EXPECT_EQ(m.Variable_awaited(f, 3), 0);
  EXPECT_EQ(m.Variable_awaited(f, 5), 0);
  EXPECT_EQ(m.Variable_awaited(f, -1), 0);
  EXPECT_EQ(m.exists_common_variables(f, m.Bdd_or(s.v[1], e)), 1);
  EXPECT_EQ(m.exists_common_variables(f, m.Bdd_or(s.v[1], s.v[3])), 0);
  EXPECT_EQ(m.exists_common_variables(f, f), 1);
  EXPECT_EQ(m.exists_common_variables(one, one), 0);

  int present[5] = {7, 7, 7, 7, 7};
  m.Present_variables(f, present);
  EXPECT_EQ(std::vector<int>(present, present + 5), (std::vector<int>{1, 0, 1, 0, 1}));
  m.Present_variables(zero, present);
  EXPECT_EQ(std::vector<int>(present, present + 5), (std::vector<int>{0, 0, 0, 0, 0}));

  bddpp_manager other;
  const bdd foreign = other.New_var_last("a");
  CaptureStderr();
  EXPECT_EQ(m.Bdd_depends_on(foreign, a), 0);
  EXPECT_EQ(GetCapturedStderr(),
            "Error in bddpp_manager::Bdd_node_depends_on():  bad Bdd manager or bdd(s) not initialized!\n");
  CaptureStderr();
  EXPECT_TRUE(m.set_of_id_depend_on(foreign).empty());
  EXPECT_TRUE(m.set_of_index_depend_on(foreign).empty());
  EXPECT_EQ(GetCapturedStderr(),
            "Warning: call  bddpp_manager::set_of_index_depend_on() with a bad manager\n"
            "Warning: call  bddpp_manager::set_of_index_depend_on() with a bad manager\n");
}

TEST(OpsTest, KeepFirstVariablesIsExistentialProjection) {
  five_vars s;
  bddpp_manager& m = s.m;
  const int n = 5;
  const uint64_t mask = table_mask(n);
  std::mt19937_64 random(777);
  for (int round = 0; round < 30; ++round) {
    const uint64_t t = random() & mask;
    const bdd f = from_truth_table(m, t, n);
    for (long keep = 0; keep <= n + 1; ++keep) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", keep " << keep);
      // Existential quantification of the variables at indexes >= keep.
      uint64_t expected = t;
      for (int i = n - 1; i >= keep; --i) {
        uint64_t moved = 0;
        for (uint64_t k = 0; k < (uint64_t{1} << n); ++k) {
          if (((expected >> k) & 1) != 0)
            moved |= (uint64_t{1} << (k | (uint64_t{1} << i))) | (uint64_t{1} << (k & ~(uint64_t{1} << i)));
        }
        expected = moved;
      }
      const bdd kept = m.Bdd_keep_first_variables(f, keep);
      EXPECT_EQ(truth_table(m, kept, n), expected);
      if (keep >= n) {
        EXPECT_EQ(kept, f);
      }
    }
  }
  const bdd g = m.Bdd_and(s.v[1], m.Bdd_not(s.v[3]));
  EXPECT_EQ(m.Bdd_keep_first_variables(g, 0), m.Bdd_one());
  EXPECT_EQ(m.Bdd_keep_first_variables(m.Bdd_not(g), 0), m.Bdd_one());
  EXPECT_EQ(m.Bdd_keep_first_variables(m.Bdd_zero(), 0), m.Bdd_zero());
  EXPECT_EQ(m.Bdd_keep_first_variables(m.Bdd_one(), 3), m.Bdd_one());
  EXPECT_EQ(m.Bdd_keep_first_variables(g, 2), s.v[1]);
  EXPECT_TRUE(store_is_sound(m));
}

TEST(OpsTest, IsomorphicCopyInAnotherManager) {
  five_vars s;
  bddpp_manager& m = s.m;
  const bdd f = m.Bdd_xor(m.Bdd_and(s.v[0], s.v[3]), m.Bdd_or(s.v[1], m.Bdd_not(s.v[4])));
  EXPECT_EQ(Bdd_isomorphe(&m, &m, f), f);
  const long nodes = m.next_global_id;
  EXPECT_EQ(Bdd_isomorphe(&m, &m, m.Bdd_not(f)), m.Bdd_not(f));
  EXPECT_EQ(m.next_global_id, nodes);

  bddpp_manager copy(&m);
  for (const bdd& g : {f, m.Bdd_not(f), m.Bdd_one(), m.Bdd_zero(), s.v[2]}) {
    const bdd h = Bdd_isomorphe(&copy, &m, g);
    EXPECT_EQ(h.manager_ref(), &copy);
    EXPECT_EQ(h.link_type(), g.link_type());
    EXPECT_EQ(truth_table(copy, h, 5), truth_table(m, g, 5));
    std::ostringstream in_source;
    std::ostringstream in_copy;
    m.Print_bdd_structure(in_source, g);
    copy.Print_bdd_structure(in_copy, h);
    EXPECT_EQ(in_copy.str(), in_source.str());
  }
  // The copy holds the diagram's nodes only, numbered bottom-up then first.
  const long copied = copy.next_global_id;
  EXPECT_EQ(static_cast<long>(copy.unique_table.size()), copied - 2);
  EXPECT_EQ(Bdd_isomorphe(&copy, &m, f), Bdd_isomorphe(&copy, &m, f));
  EXPECT_EQ(copy.next_global_id, copied);
  // And back again, onto the very nodes of the source.
  EXPECT_EQ(Bdd_isomorphe(&m, &copy, Bdd_isomorphe(&copy, &m, f)), f);
  EXPECT_EQ(m.next_global_id, nodes);
  EXPECT_TRUE(store_is_sound(copy));
}

TEST(OpsDeathTest, FatalPaths) {
  five_vars s;
  bddpp_manager& m = s.m;
  const bdd f = m.Bdd_and(s.v[0], s.v[1]);
  EXPECT_RUN_ENDS(m.Bdd_then(m.Bdd_one()), 1, "ERROR in Bdd_then\\(\\): calling with a tautologic function!");
  EXPECT_RUN_ENDS(m.Bdd_else(m.Bdd_zero()), 1, "ERROR in Bdd_else\\(\\): calling with a tautologic function!");
  EXPECT_RUN_ENDS(m.Bdd_and(f, bdd()), 1,
                  "ERROR: call bddpp_manager::Bdd_and\\(\\) with null reference\nBdd_and\\(0x[0-9a-f]+,0\\)\n");
  EXPECT_RUN_ENDS(m.Bdd_or(bdd(), f), 1, "^ERROR: call bddpp_manager::Bdd_or\\(\\) with null reference\n$");
  EXPECT_RUN_ENDS(m.Bdd_ite(1, 5, f, f), 1,
                  "^ERROR: abnormal index in bddpp_manager::Bdd_ite\\(\\)\n"
                  "ERROR: call bddpp_manager::Bdd_and\\(\\) with null reference\nBdd_and\\(0,0x[0-9a-f]+\\)\n$");
}

// A result above both operands can only come from broken tables: here the
// variable at index 1 is made to read as a, so that the node built for b's
// level lands above b and c. The report pictures the operands and the result
// with one numbering, then ends the process.
TEST(OpsDeathTest, ResultAboveItsOperandsIsReported) {
  bddpp_manager m;
  m.New_var_last("a");
  const bdd b = m.New_var_last("b");
  const bdd c = m.New_var_last("c");
  m.id_of_index[1] = 0;
  const std::string operands =
      "\n\n\n"
      "param1= \n"
      "     b \\(node: 0,index: 1\\)\n"
      "param2=\n"
      "     c \\(node: 2,index: 2\\)\n"
      "result=\n";
  EXPECT_RUN_ENDS(m.Bdd_and(b, c), 1,
                  "^INTERNAL ERROR in Bdd_and\\(\\): result has an index \\(0\\) less than the operands "
                  "\\(1 \\) of x  and \\(2\\) of y!" +
                      operands +
                      "     if a \\(node: 3,index: 0\\)\n"
                      "       c \\(node: 2,index: 2\\)\n"
                      "     else \\(not a\\)\n"
                      "       not\\(\n"
                      "           1 \\(node: 1,index: -1\\)\n"
                      "          \\)\n"
                      "\n"
                      "BDD MANAGER statistics:\n");
  EXPECT_RUN_ENDS(m.Bdd_or(b, c), 1,
                  "^INTERNAL ERROR in Bdd_or\\(\\): result has an index \\(0\\) less than the operands "
                  "\\(1\\) and \\(2\\)!" +
                      operands +
                      "     if a \\(node: 3,index: 0\\)\n"
                      "       1 \\(node: 1,index: -1\\)\n"
                      "     else \\(not a\\)\n"
                      "       c \\(node: 2,index: 2\\)\n"
                      "\n"
                      "BDD MANAGER statistics:\n");
}

}  // namespace
