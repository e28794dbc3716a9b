// Cubes, literal vectors, satisfying cubes, three-valued evaluation,
// restriction by a cube, by a literal vector and by a context, elimination of
// a variable, and their fatal paths.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bdd_checks.h"
#include "bddpp.h"
#include "ends_run.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

std::vector<int> literals(bddpp_manager& m, const bdd& f) {
  std::vector<int> v(static_cast<std::size_t>(m.nb_vars), 9);
  m.Bdd_to_literals(f, v.data());
  return v;
}

// The truth table of the cube of a literal vector over 5 variables.
uint64_t cube_table(const std::vector<int>& v) {
  uint64_t table = 0;
  for (uint64_t k = 0; k < 32; ++k) {
    bool inside = true;
    for (int i = 0; i < 5; ++i) {
      const int value = v[static_cast<std::size_t>(i)];
      if ((value == 0 || value == 1) && static_cast<int>((k >> i) & 1) != value) inside = false;
    }
    if (inside) table |= uint64_t{1} << k;
  }
  return table;
}

TEST(CubeTest, LiteralVectorsOfCubes) {
  five_vars s;
  bddpp_manager& m = s.m;
  struct vector_case {
    const char* label;
    bdd f;
    std::vector<int> expected;
  };
  const std::vector<vector_case> cases = {
      {"FALSE", m.Bdd_zero(), {2, 2, 2, 2, 2}},
      {"a.!c", m.Bdd_and(s.v[0], m.Bdd_not(s.v[2])), {1, 2, 0, 2, 2}},
      {"!e", m.Bdd_not(s.v[4]), {2, 2, 2, 2, 0}},
      {"!a.b.!d.e", m.Bdd_and(m.Bdd_and(s.lit(3, 0), s.lit(0, 0)), m.Bdd_and(s.v[4], s.v[1])), {0, 1, 2, 0, 1}},
  };
  for (const vector_case& t : cases) {
    SCOPED_TRACE(t.label);
    CaptureStderr();
    EXPECT_EQ(literals(m, t.f), t.expected);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(m.Bdd_is_cube(t.f), 1);
    if (t.f != m.Bdd_zero()) {
      EXPECT_EQ(m.Literals_to_bdd(t.expected.data()), t.f);
    }
  }
}

TEST(CubeTest, LiteralVectorsOfNonCubesFollowOnePath) {
  five_vars s;
  bddpp_manager& m = s.m;
  const std::string tail = " Bddpp_manager::Bdd_node_to_literals() not used with a cube ...\n";
  struct path_case {
    const char* label;
    bdd f;
    std::vector<int> expected;
    std::string warnings;
  };
  const std::vector<path_case> cases = {
      // a + b is (a, TRUE, b): the walk takes the else side at a.
      {"a + b", m.Bdd_or(s.v[0], s.v[1]), {0, 1, 2, 2, 2}, "Warning 1:" + tail},
      // a.b + c is (a, (b, TRUE, c), c): both children at a, then the else side at b.
      {"a.b + c",
       m.Bdd_or(m.Bdd_and(s.v[0], s.v[1]), s.v[2]),
       {1, 0, 1, 2, 2},
       "Warning 2:" + tail + "Warning 1:" + tail},
      // !a + b is (a, b, TRUE): a normal edge to TRUE on the else side.
      {"!a + b", m.Bdd_or(m.Bdd_not(s.v[0]), s.v[1]), {1, 1, 2, 2, 2}, "Warning 3:" + tail},
      {"a xor b", m.Bdd_xor(s.v[0], s.v[1]), {1, 0, 2, 2, 2}, "Warning 2:" + tail},
  };
  for (const path_case& t : cases) {
    SCOPED_TRACE(t.label);
    CaptureStderr();
    EXPECT_EQ(literals(m, t.f), t.expected);
    EXPECT_EQ(GetCapturedStderr(), t.warnings);
    EXPECT_EQ(m.Bdd_is_cube(t.f), 0);
  }

  CaptureStderr();
  std::vector<int> v(5, 9);
  m.Bdd_node_to_literals(1, nullptr, v.data());
  EXPECT_EQ(GetCapturedStderr(), "Warning: bddpp_manager::Bdd_node_to_literals() call with a NULL bdd node !\n");
  EXPECT_EQ(v, (std::vector<int>{2, 2, 2, 2, 2}));
}

TEST(CubeTest, CubeRecognition) {
  five_vars s;
  bddpp_manager& m = s.m;
  struct cube_case {
    const char* label;
    bdd f;
    int expected;
  };
  const std::vector<cube_case> cases = {
      {"TRUE", m.Bdd_one(), 1},
      {"FALSE", m.Bdd_zero(), 1},
      {"!c", m.Bdd_not(s.v[2]), 1},
      {"!a.!e", m.Bdd_and(s.lit(0, 0), s.lit(4, 0)), 1},
      {"a.b + c", m.Bdd_or(m.Bdd_and(s.v[0], s.v[1]), s.v[2]), 0},
      {"!(a.b)", m.Bdd_not(m.Bdd_and(s.v[0], s.v[1])), 0},
      {"null handle", bdd(), 0},
  };
  for (const cube_case& t : cases) {
    SCOPED_TRACE(t.label);
    EXPECT_EQ(m.Bdd_is_cube(t.f), t.expected);
  }
}

TEST(CubeTest, LiteralsToBddIgnoresOtherValues) {
  five_vars s;
  bddpp_manager& m = s.m;
  const std::vector<int> absent = {2, 2, 2, 2, 2};
  EXPECT_EQ(m.Literals_to_bdd(absent.data()), m.Bdd_one());
  const std::vector<int> odd = {5, 0, -1, 1, 2};
  EXPECT_EQ(m.Literals_to_bdd(odd.data()), m.Bdd_and(m.Bdd_not(s.v[1]), s.v[3]));
}

TEST(CubeTest, SatisfyingCubes) {
  five_vars s;
  bddpp_manager& m = s.m;
  const bdd& a = s.v[0];
  const bdd& b = s.v[1];
  EXPECT_EQ(m.Bdd_satisfy(m.Bdd_or(a, b)), a);
  EXPECT_EQ(m.Bdd_satisfy(m.Bdd_and(m.Bdd_not(a), b)), m.Bdd_and(m.Bdd_not(a), b));
  EXPECT_EQ(m.Bdd_satisfy(m.Bdd_xor(a, s.v[3])), m.Bdd_and(a, m.Bdd_not(s.v[3])));
  EXPECT_EQ(m.Bdd_satisfy(m.Bdd_zero()), m.Bdd_one());
  EXPECT_EQ(m.Bdd_satisfy(m.Bdd_one()), m.Bdd_one());
  // Every satisfying cube is a cube that implies its function.
  std::mt19937_64 random(99);
  for (int round = 0; round < 40; ++round) {
    const uint64_t t = random() & table_mask(5);
    if (t == 0) continue;
    const bdd f = from_truth_table(m, t, 5);
    const bdd c = m.Bdd_satisfy(f);
    EXPECT_EQ(m.Bdd_is_cube(c), 1);
    EXPECT_NE(c, m.Bdd_zero());
    EXPECT_EQ(m.Bdd_imply(c, f), 1);
  }
}

TEST(CubeTest, ThreeValuedEvaluation) {
  five_vars s;
  bddpp_manager& m = s.m;
  const bdd ab = m.Bdd_and(s.v[0], s.v[1]);
  struct eval_case {
    bdd f;
    std::vector<int> v;
    int expected;
  };
  const std::vector<eval_case> cases = {
      {ab, {0, 2, 2, 2, 2}, 0},
      {ab, {1, 2, 2, 2, 2}, 2},
      {ab, {1, 1, 2, 2, 2}, 1},
      {m.Bdd_not(ab), {1, 1, 2, 2, 2}, 0},
      {m.Bdd_not(ab), {2, 0, 2, 2, 2}, 1},
      {m.Bdd_not(ab), {2, 2, 2, 2, 2}, 2},
      // Any value other than 1 and 2 counts as 0.
      {ab, {1, 7, 2, 2, 2}, 0},
      {m.Bdd_one(), {2, 2, 2, 2, 2}, 1},
      {m.Bdd_zero(), {1, 1, 1, 1, 1}, 0},
      // a.c + b.c is known from c alone.
      {m.Bdd_or(m.Bdd_and(s.v[0], s.v[2]), m.Bdd_and(s.v[1], s.v[2])), {2, 2, 0, 2, 2}, 0},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(m.Bdd_eval_for_literal(cases[i].f, cases[i].v.data()), cases[i].expected);
  }

  // Against every partial assignment of random functions: 0 or 1 when all
  // completions agree, 2 otherwise.
  std::mt19937_64 random(5);
  for (int round = 0; round < 20; ++round) {
    const uint64_t t = random() & table_mask(5);
    const bdd f = from_truth_table(m, t, 5);
    std::vector<int> v(5);
    for (int code = 0; code < 243; ++code) {
      int rest = code;
      for (int i = 0; i < 5; ++i, rest /= 3) v[static_cast<std::size_t>(i)] = rest % 3;
      const uint64_t inside = t & cube_table(v);
      const uint64_t all = cube_table(v);
      const int expected = inside == 0 ? 0 : inside == all ? 1 : 2;
      ASSERT_EQ(m.Bdd_eval_for_literal(f, v.data()), expected) << "round " << round << " code " << code;
    }
  }
}

TEST(CubeTest, RestrictionByCubes) {
  five_vars s;
  bddpp_manager& m = s.m;
  const bdd& x = s.v[0];
  const bdd& y = s.v[1];
  const bdd& z = s.v[2];
  const bdd f = m.Bdd_or(m.Bdd_and(x, y), m.Bdd_and(m.Bdd_and(m.Bdd_not(x), y), z));
  const long nodes = m.next_global_id;
  EXPECT_EQ(m.Bdd_cube_reduce(f, z), y);
  EXPECT_EQ(m.next_global_id, nodes);
  EXPECT_EQ(m.Bdd_cube_reduce(m.Bdd_not(f), z), m.Bdd_not(y));
  EXPECT_EQ(m.Bdd_cube_reduce(f, m.Bdd_not(z)), m.Bdd_and(x, y));
  EXPECT_EQ(m.Bdd_cube_reduce(f, m.Bdd_one()), f);
  EXPECT_EQ(m.Bdd_cube_reduce(f, m.Bdd_zero()), f);
  EXPECT_EQ(m.Bdd_cube_reduce(m.Bdd_one(), z), m.Bdd_one());
  EXPECT_EQ(m.Bdd_cube_reduce(m.Bdd_zero(), z), m.Bdd_zero());

  // Against truth tables, with cubes and with bare literal vectors.
  std::mt19937_64 random(31);
  for (int round = 0; round < 40; ++round) {
    const uint64_t t = random() & table_mask(5);
    const bdd g = from_truth_table(m, t, 5);
    std::vector<int> v(5, 2);
    for (int k = 0; k < 3; ++k) v[random() % 5] = static_cast<int>(random() % 2);
    uint64_t expected = 0;
    for (uint64_t k = 0; k < 32; ++k) {
      uint64_t fixed = k;
      for (int i = 0; i < 5; ++i) {
        if (v[static_cast<std::size_t>(i)] != 2)
          fixed = (fixed & ~(uint64_t{1} << i)) | (static_cast<uint64_t>(v[static_cast<std::size_t>(i)]) << i);
      }
      expected |= ((t >> fixed) & 1) << k;
    }
    SCOPED_TRACE(round);
    const bdd cube = m.Literals_to_bdd(v.data());
    const bdd by_cube = m.Bdd_cube_reduce(g, cube);
    EXPECT_EQ(truth_table(m, by_cube, 5), expected);
    int sign = 0;
    bdd_node* n = m.Bdd_cube_reduce(-g.link_type(), g.node(), v.data(), sign);
    EXPECT_EQ(bdd(&m, sign, n), m.Bdd_not(by_cube));
    EXPECT_EQ(m.Bdd_reduce(g, cube), by_cube);
  }
  EXPECT_TRUE(store_is_sound(m));
}

TEST(CubeTest, RestrictionByANonCubeFollowsItsPath) {
  five_vars s;
  bddpp_manager& m = s.m;
  // a + b walks to !a.b: the restriction of a xor c by !a.b is c.
  const bdd f = m.Bdd_xor(s.v[0], s.v[2]);
  CaptureStderr();
  EXPECT_EQ(m.Bdd_cube_reduce(f, m.Bdd_or(s.v[0], s.v[1])), s.v[2]);
  EXPECT_EQ(m.Bdd_cube_reduce(f, m.Bdd_or(s.v[0], s.v[1])), s.v[2]);
  const std::string warning = "Warning 1: Bddpp_manager::Bdd_node_to_literals() not used with a cube ...\n";
  EXPECT_EQ(GetCapturedStderr(), warning + warning);
}

TEST(CubeTest, ReductionUnderAContext) {
  five_vars s;
  bddpp_manager& m = s.m;
  const bdd& x = s.v[0];
  const bdd& y = s.v[1];
  struct reduce_case {
    const char* label;
    bdd f;
    bdd context;
    bdd expected;
  };
  const std::vector<reduce_case> cases = {
      // The context splits into x.!y and !x.y: cofactors TRUE and FALSE.
      {"x under x xor y", x, m.Bdd_xor(x, y), m.Bdd_zero()},
      {"no common variable", m.Bdd_and(x, y), s.v[3], m.Bdd_and(x, y)},
      {"under a literal", m.Bdd_or(x, y), m.Bdd_not(x), y},
      {"under a cube", m.Bdd_xor(x, s.v[2]), m.Bdd_and(x, s.v[4]), m.Bdd_not(s.v[2])},
      // x.y + !x.!y under x + y: cofactor y by x, times !y by !x.y (FALSE).
      {"x xnor y under x + y", m.Bdd_xnor(x, y), m.Bdd_or(x, y), m.Bdd_zero()},
      {"y + z under x + y", m.Bdd_or(y, s.v[2]), m.Bdd_or(x, y), m.Bdd_or(y, s.v[2])},
  };
  for (const reduce_case& t : cases) {
    SCOPED_TRACE(t.label);
    EXPECT_EQ(m.Bdd_reduce(t.f, t.context), t.expected);
  }
  // The two cofactors by a literal.
  const bdd f = m.Bdd_ite(x, s.v[3], m.Bdd_and(y, s.v[4]));
  EXPECT_EQ(m.Bdd_reduce(f, x), s.v[3]);
  EXPECT_EQ(m.Bdd_reduce(f, m.Bdd_not(x)), m.Bdd_and(y, s.v[4]));
  EXPECT_TRUE(store_is_sound(m));
}

TEST(CubeTest, EliminationOfOneVariable) {
  five_vars s;
  bddpp_manager& m = s.m;
  const bdd& a = s.v[0];
  const bdd& b = s.v[1];
  const bdd& c = s.v[2];
  const bdd f = m.Bdd_or(m.Bdd_and(a, b), m.Bdd_and(m.Bdd_not(a), c));
  struct exist_case {
    const char* label;
    bdd x;
    bdd expected;
  };
  const std::vector<exist_case> cases = {
      {"a", a, m.Bdd_or(b, c)}, {"!a", m.Bdd_not(a), m.Bdd_or(b, c)},  {"b", b, m.Bdd_or(a, c)},
      {"d, absent", s.v[3], f}, {"not a literal", m.Bdd_and(a, b), f}, {"TRUE", m.Bdd_one(), f},
  };
  for (const exist_case& t : cases) {
    SCOPED_TRACE(t.label);
    EXPECT_EQ(m.Bdd_exist(f, t.x), t.expected);
  }
}

TEST(CubeDeathTest, FatalPaths) {
  five_vars s;
  bddpp_manager& m = s.m;
  const bdd f = m.Bdd_and(s.v[0], s.v[1]);
  std::vector<int> v(5, 2);
  EXPECT_RUN_ENDS(m.Bdd_to_literals(m.Bdd_one(), v.data()), 1,
                  "^ERROR in  bddpp_manager::Bdd_node_to_literals\\(\\) :\nconstant 1 is not a literal \\.\\.\\.\n$");
  EXPECT_RUN_ENDS(m.Bdd_OneSat(nullptr, 1, v.data()), 1,
                  "^ERROR: call bddpp_manager::Bdd_OneSat\\(\\) with null reference\n$");
  EXPECT_RUN_ENDS(m.Bdd_satisfy(bdd()), 1, "^ERROR: call bddpp_manager::Bdd_OneSat\\(\\) with null reference\n$");
  EXPECT_RUN_ENDS(m.Bdd_cube_reduce(bdd(), f), 1, "^Error in Bdd_cube_reduce\\(\\): bdd has a Null pointer!\n$");
  EXPECT_RUN_ENDS(m.Bdd_cube_reduce(f, bdd()), 1, "^Error in Bdd_cube_reduce\\(\\): assertion has a Null pointer!\n$");
  int sign = 1;
  EXPECT_RUN_ENDS(m.Bdd_cube_reduce(1, nullptr, v.data(), sign), 1,
                  "^Error in Bdd_cube_reduce\\(\\): bdd has a Null pointer!\n$");
  // A node that no manager knows cannot be evaluated.
  bdd_node loose(nullptr, 99, 0, 0, -1, m.one_node, m.one_node);
  const bdd odd(&m, 1, &loose);
  EXPECT_RUN_ENDS(m.Bdd_eval_for_literal(odd, v.data()), 1,
                  "^error in bddpp_manager::Bdd_eval\\(\\): unknown bdd type \\.\\.\\.\n$");
}

}  // namespace
