// Implicants and covers: small functions with known lists, the plain
// expansion and loops as a reference for the fast members, round trips and
// the fatal checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <string>
#include <vector>

#include "bdd_checks.h"
#include "bddpp.h"
#include "bddpp_cover_internal.h"
#include "ends_run.h"

namespace {

// A manager with variables named a, b, c, d, e in this order.
class cover_test : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(store_is_sound(m)); }
  bdd v(const char* name) { return m.Bdd_var_by_name(name); }
  bdd n(const char* name) { return m.Bdd_not(v(name)); }
  bdd all(std::initializer_list<bdd> literals) {
    bdd r = m.Bdd_one();
    for (const bdd& l : literals) r = m.Bdd_and(r, l);
    return r;
  }
  bdd any(std::initializer_list<bdd> terms) {
    bdd r = m.Bdd_zero();
    for (const bdd& t : terms) r = m.Bdd_or(r, t);
    return r;
  }
  // A cover as text: products joined by "+", literals by ".".
  std::string text(const std::list<bdd>& cover) {
    std::string s;
    for (const bdd& c : cover) {
      if (!s.empty()) s += "+";
      s += m.Print_product_to_String(".", "!", "", c);
    }
    return s;
  }

  five_vars vars;
  bddpp_manager& m = vars.m;
};

TEST_F(cover_test, one_implicant_follows_the_cofactor_descent) {
  struct row {
    const char* label;
    bdd f;
    bdd expected;
  };
  const row rows[] = {
      {"FALSE", m.Bdd_zero(), m.Bdd_zero()},
      {"TRUE", m.Bdd_one(), m.Bdd_one()},
      {"positive literal", v("b"), v("b")},
      {"negative literal", n("b"), n("b")},
      // Neither cofactor of a is constant; c has the smaller support.
      {"a.b+c", any({all({v("a"), v("b")}), v("c")}), all({n("a"), v("c")})},
      {"then cofactor TRUE", any({v("a"), v("b")}), v("a")},
      {"then cofactor FALSE", all({n("a"), any({v("b"), v("c")})}), all({n("a"), v("b")})},
      {"else cofactor TRUE", any({n("a"), all({v("b"), v("c")})}), n("a")},
      {"else cofactor FALSE", all({v("a"), n("b"), v("d")}), all({v("a"), n("b"), v("d")})},
      // Equal supports: the then side is taken.
      {"a.b+!a.c", any({all({v("a"), v("b")}), all({n("a"), v("c")})}), all({v("a"), v("b")})},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(m.Bdd_one_implicant(r.f), r.expected);
  }
}

TEST_F(cover_test, primes_and_essentials_of_small_functions) {
  struct row {
    const char* label;
    bdd f;
    const char* primes;
    const char* essential;
    const char* others;
  };
  const row rows[] = {
      {"consensus among the primes", any({all({v("a"), v("b")}), all({n("a"), v("c")})}), "a.b+!a.c+b.c", "a.b+!a.c",
       "b.c"},
      {"a+b", any({v("a"), v("b")}), "a+b", "a+b", ""},
      {"a.!b+c", any({all({v("a"), n("b")}), v("c")}), "c+a.!b", "c+a.!b", ""},
      {"FALSE", m.Bdd_zero(), "0", "", "0"},
      {"TRUE", m.Bdd_one(), "1", "1", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    std::list<bdd> primes{m.Bdd_one()};
    m.Bdd_prime_implicants(r.f, primes);
    EXPECT_EQ(text(primes), r.primes);
    std::list<bdd> essential{m.Bdd_one()};
    std::list<bdd> others{m.Bdd_one()};
    m.Bdd_essential_implicants(r.f, essential, others);
    EXPECT_EQ(text(essential), r.essential);
    EXPECT_EQ(text(others), r.others);
  }
}

TEST_F(cover_test, the_three_modes_on_small_functions) {
  struct row {
    const char* label;
    bdd f;
    const char* mode[3];
  };
  const row rows[] = {
      {"FALSE", m.Bdd_zero(), {"", "0", ""}},
      {"TRUE", m.Bdd_one(), {"1", "1", "1"}},
      {"a.b+a.!b", any({all({v("a"), v("b")}), all({v("a"), n("b")})}), {"a", "a", "a"}},
      {"a.!b+!a.b", any({all({v("a"), n("b")}), all({n("a"), v("b")})}), {"a.!b+!a.b", "a.!b+!a.b", "a.!b+!a.b"}},
      {"a+b", any({v("a"), v("b")}), {"a+!a.b", "a+b", "a+b"}},
      // Same length: mode 2 keeps its list of primes.
      {"a.!b+c", any({all({v("a"), n("b")}), v("c")}), {"a.b.c+a.!b+!a.c", "a.!b+c", "c+a.!b"}},
      {"tie over four variables",
       any({all({n("a"), n("b"), v("c")}), all({n("a"), n("c"), n("d")})}),
       {"!a.b.!c.!d+!a.!b.c+!a.!b.!c.!d", "!a.!b.c+!a.!c.!d", "!a.!c.!d+!a.!b.c"}},
      // Primes give four cubes, the expanded paths three: mode 2 takes those.
      {"mode 1 strictly shorter",
       any({all({n("a"), v("c"), v("d")}), all({n("a"), v("b"), n("c")}), all({n("b"), n("d")})}),
       {"a.!b.!d+!a.b.c.d+!a.b.!c+!a.!b.c+!a.!b.!c.!d", "!a.c.d+!a.b.!c+!b.!d", "!a.c.d+!a.b.!c+!b.!d"}},
  };
  for (const row& r : rows) {
    for (int mode = 0; mode < 3; ++mode) {
      SCOPED_TRACE(std::string(r.label) + ", mode " + std::to_string(mode));
      std::list<bdd> cover{m.Bdd_one()};
      m.Bdd_sop(r.f, cover, mode);
      EXPECT_EQ(text(cover), r.mode[mode]);
    }
  }
}

TEST_F(cover_test, other_modes_give_the_path_cubes) {
  const bdd f = any({all({v("a"), n("b")}), v("c")});
  std::list<bdd> expected;
  m.Bdd_sop(f, expected, 0);
  for (int mode : {3, 4, -1, 100}) {
    SCOPED_TRACE(mode);
    std::list<bdd> cover;
    m.Bdd_sop(f, cover, mode);
    EXPECT_EQ(cover, expected);
  }
}

// ---------------------------------------------------------------------------
// The plain algorithms, step by step, as the reference.

namespace plain {

void prime_implicants(bddpp_manager& m, const bdd& f, std::list<bdd>& out) {
  out.clear();
  if (m.Bdd_is_tautology(f) != 0) {
    out.push_back(f);
    return;
  }
  Tdd tree(&m, f);
  tree.Bdd_prime_implicants(out);
}

bdd disjunction_without(bddpp_manager& m, const std::vector<bdd>& cubes, std::size_t k) {
  bdd a = m.Bdd_zero();
  for (std::size_t j = 0; j < cubes.size(); ++j)
    if (j != k) a = m.Bdd_or(a, cubes[j]);
  return a;
}

// Splits the given primes of f as the essential-implicant loop does.
void split_primes(bddpp_manager& m, const bdd& f, const std::list<bdd>& primes, std::list<bdd>& essential,
                  std::list<bdd>& others) {
  essential.clear();
  others.clear();
  const std::vector<bdd> p(primes.begin(), primes.end());
  for (std::size_t k = 0; k < p.size(); ++k)
    (m.Bdd_equiv(disjunction_without(m, p, k), f) != 0 ? others : essential).push_back(p[k]);
}

void essential_implicants(bddpp_manager& m, const bdd& f, std::list<bdd>& essential, std::list<bdd>& others) {
  std::list<bdd> primes;
  prime_implicants(m, f, primes);
  split_primes(m, f, primes, essential, others);
}

void sop_0(bddpp_manager& m, const bdd& f, std::list<bdd>& out) {
  out.clear();
  if (m.Bdd_is_one_tautologic(f) != 0) {
    out.push_back(f);
    return;
  }
  bdd rest = f;
  while (m.Bdd_is_zero_tautologic(rest) == 0) {
    const bdd d = m.Bdd_satisfy(rest);
    rest = m.Bdd_and(rest, m.Bdd_not(d));
    out.push_back(d);
  }
}

void sop_1(bddpp_manager& m, const bdd& f, std::list<bdd>& out) {
  out.clear();
  if (m.Bdd_is_tautology(f) != 0) {
    out.push_back(f);
    return;
  }
  std::list<bdd> paths;
  sop_0(m, f, paths);
  std::vector<bdd> t(paths.begin(), paths.end());
  std::vector<int> present(static_cast<std::size_t>(m.nb_vars));
  for (bdd& c : t) {
    bdd cur = c;
    m.Present_variables(c, present.data());
    for (long i = 0; i < m.nb_vars; ++i) {
      if (present[static_cast<std::size_t>(i)] == 0) continue;
      const bdd d = m.Bdd_exist(cur, m.Bdd_var_by_index(i));
      if (m.Bdd_is_one_tautologic(m.Bdd_reduce(f, d)) != 0) cur = d;
    }
    c = cur;
  }
  for (std::size_t k = 0; k < t.size(); ++k)
    if (m.Bdd_equiv(disjunction_without(m, t, k), f) != 0) t[k] = m.Bdd_zero();
  for (const bdd& c : t)
    if (m.Bdd_is_zero_tautologic(c) == 0) out.push_back(c);
}

// The prime-based cover from the given primes of f.
void sop_2_of_primes(bddpp_manager& m, const bdd& f, const std::list<bdd>& primes, std::list<bdd>& out) {
  out.clear();
  std::list<bdd> essential;
  std::list<bdd> others;
  split_primes(m, f, primes, essential, others);
  bdd b = m.Bdd_zero();
  for (const bdd& p : essential) {
    out.push_back(p);
    b = m.Bdd_or(p, b);
  }
  int stuck = 0;
  while (stuck == 0 && m.Bdd_equiv(f, b) == 0) {
    const bdd prev = b;
    for (const bdd& p : others) {
      if (m.Bdds_excl(b, p) != 0) {
        out.push_back(p);
        b = m.Bdd_or(p, b);
        break;
      }
    }
    stuck = m.Bdd_equiv(b, prev);
  }
  if (stuck != 0) {
    for (auto p = others.begin(); p != others.end() && m.Bdd_equiv(f, b) == 0; ++p) {
      const bdd c = m.Bdd_or(*p, b);
      if (m.Bdd_equiv(c, b) == 0) {
        out.push_back(*p);
        b = c;
      }
    }
  }
  std::list<bdd> s;
  sop_1(m, f, s);
  if (s.size() < out.size()) out = s;
}

void sop_2(bddpp_manager& m, const bdd& f, std::list<bdd>& out) {
  std::list<bdd> primes;
  prime_implicants(m, f, primes);
  sop_2_of_primes(m, f, primes, out);
}

}  // namespace plain

// The primes, essential and other primes and the covers of the three modes
// of f are the lists of the plain algorithms.
void expect_lists_of_the_plain_algorithms(bddpp_manager& m, const bdd& f) {
  std::list<bdd> fast;
  std::list<bdd> reference;
  m.Bdd_prime_implicants(f, fast);
  plain::prime_implicants(m, f, reference);
  EXPECT_EQ(fast, reference) << "primes";

  std::list<bdd> others;
  std::list<bdd> reference_others;
  m.Bdd_essential_implicants(f, fast, others);
  plain::essential_implicants(m, f, reference, reference_others);
  EXPECT_EQ(fast, reference) << "essential primes";
  EXPECT_EQ(others, reference_others) << "other primes";

  for (int mode = 0; mode < 3; ++mode) {
    m.Bdd_sop(f, fast, mode);
    (mode == 0 ? plain::sop_0 : mode == 1 ? plain::sop_1 : plain::sop_2)(m, f, reference);
    EXPECT_EQ(fast, reference) << "mode " << mode;
  }
}

// Functions drawn with a fixed seed: truth tables of several densities and
// sums of random cubes, over random subsets of ten variables.
class random_functions : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(store_is_sound(m)); }
  void SetUp() override {
    for (int i = 0; i < 10; ++i) m.New_var_last("x" + std::to_string(i));
    std::mt19937 rng(20260613);
    for (int k = 0; k < 240; ++k) {
      const int size = 1 + k % 8;
      std::vector<long> vars(10);
      for (long i = 0; i < 10; ++i) vars[static_cast<std::size_t>(i)] = i;
      std::shuffle(vars.begin(), vars.end(), rng);
      vars.resize(static_cast<std::size_t>(size));
      std::sort(vars.begin(), vars.end());
      functions.push_back(k % 3 == 2 ? cube_sum(vars, rng) : truth_table(vars, rng, k % 3 == 0 ? 0.5 : 0.8));
    }
  }

  bdd truth_table(const std::vector<long>& vars, std::mt19937& rng, double density) {
    std::bernoulli_distribution one(density);
    std::vector<bdd> level;
    for (std::size_t i = 0; i < (std::size_t{1} << vars.size()); ++i)
      level.push_back(one(rng) ? m.Bdd_one() : m.Bdd_zero());
    for (std::size_t k = vars.size(); k-- > 0;) {
      const bdd x = m.Bdd_var_by_index(vars[k]);
      std::vector<bdd> up;
      for (std::size_t i = 0; i < level.size(); i += 2)
        up.push_back(m.Bdd_or(m.Bdd_and(x, level[i + 1]), m.Bdd_and(m.Bdd_not(x), level[i])));
      level.swap(up);
    }
    return level[0];
  }

  bdd cube_sum(const std::vector<long>& vars, std::mt19937& rng) {
    std::uniform_int_distribution<int> literal(0, 2);
    bdd f = m.Bdd_zero();
    for (std::size_t t = 0; t < vars.size() + 1; ++t) {
      bdd cube = m.Bdd_one();
      for (long var : vars) {
        const int l = literal(rng);
        if (l == 1) cube = m.Bdd_and(cube, m.Bdd_var_by_index(var));
        if (l == 2) cube = m.Bdd_and(cube, m.Bdd_not(m.Bdd_var_by_index(var)));
      }
      f = m.Bdd_or(f, cube);
    }
    return f;
  }

  bddpp_manager m;
  std::vector<bdd> functions;
};

TEST_F(random_functions, fast_members_give_the_lists_of_the_plain_algorithms) {
  for (std::size_t k = 0; k < functions.size(); ++k) {
    SCOPED_TRACE("function " + std::to_string(k));
    expect_lists_of_the_plain_algorithms(m, functions[k]);
  }
}

// Past its work budget the prime computation takes the primes bottom up from
// the expansion graph: the same set, in another order. A budget of nothing
// forces that way on every function.
TEST_F(random_functions, primes_past_the_expansion_budget_are_the_same_set) {
  for (std::size_t k = 0; k < functions.size(); ++k) {
    SCOPED_TRACE("function " + std::to_string(k));
    const bdd& f = functions[k];
    if (f.node() == m.one_node) continue;
    const bdd_cover::cube_space space(m, f);
    const bdd_cover::cube_list expanded = bdd_cover::prime_cubes(m, space, f);
    const bdd_cover::cube_list bottom_up = bdd_cover::prime_cubes(m, space, f, 0);
    std::vector<bdd> a;
    std::vector<bdd> b;
    for (std::size_t i = 0; i < expanded.size(); ++i) a.push_back(bdd_cover::cube_to_bdd(m, space, expanded.at(i)));
    for (std::size_t i = 0; i < bottom_up.size(); ++i) b.push_back(bdd_cover::cube_to_bdd(m, space, bottom_up.at(i)));
    std::list<bdd> reference;
    plain::prime_implicants(m, f, reference);
    EXPECT_EQ(a, std::vector<bdd>(reference.begin(), reference.end()));
    auto by_node = [](const bdd& x, const bdd& y) {
      return std::make_pair(x.node(), x.link_type()) < std::make_pair(y.node(), y.link_type());
    };
    std::sort(a.begin(), a.end(), by_node);
    std::sort(b.begin(), b.end(), by_node);
    EXPECT_EQ(a, b);
  }
}

TEST_F(random_functions, every_cover_is_made_of_cubes_and_gives_back_the_function) {
  for (std::size_t k = 0; k < functions.size(); ++k) {
    const bdd& f = functions[k];
    std::list<bdd> lists[5];
    m.Bdd_sop(f, lists[0], 0);
    m.Bdd_sop(f, lists[1], 1);
    m.Bdd_sop(f, lists[2], 2);
    m.Bdd_prime_implicants(f, lists[3]);
    std::list<bdd> others;
    m.Bdd_essential_implicants(f, lists[4], others);
    lists[4].splice(lists[4].end(), others);
    for (int l = 0; l < 5; ++l) {
      SCOPED_TRACE("function " + std::to_string(k) + ", list " + std::to_string(l));
      bdd sum = m.Bdd_zero();
      for (const bdd& c : lists[l]) {
        EXPECT_EQ(m.Bdd_is_cube(c), 1);
        sum = m.Bdd_or(sum, c);
      }
      EXPECT_EQ(sum, f);
    }
  }
}

// Sums of a few cubes over mostly distinct variables, with more than twenty
// variables in the support: covers are then checked on the literals instead
// of point by point. The plain expansion is too slow here, so the plain loops
// start from the primes of the fast member (compared with the plain expansion
// on smaller functions above).
TEST(sparse_functions, fast_covers_agree_with_the_plain_loops) {
  bddpp_manager m;
  for (int i = 0; i < 30; ++i) m.New_var_last("y" + std::to_string(i));
  std::mt19937 rng(7);
  int wide = 0;
  for (int k = 0; k < 40; ++k) {
    SCOPED_TRACE("function " + std::to_string(k));
    std::vector<long> vars(30);
    for (long i = 0; i < 30; ++i) vars[static_cast<std::size_t>(i)] = i;
    std::shuffle(vars.begin(), vars.end(), rng);
    bdd f = m.Bdd_zero();
    std::size_t fresh = 0;
    for (int t = 0; t < 3 + k % 2; ++t) {
      bdd cube = m.Bdd_one();
      for (int l = 0; l < 6 + static_cast<int>(rng() % 4); ++l) {
        // Mostly a fresh variable, now and then one already used.
        const long var = rng() % 5 == 0 && fresh > 0 ? vars[rng() % fresh] : vars[fresh++ % 30];
        const bdd x = m.Bdd_var_by_index(var);
        cube = m.Bdd_and(cube, rng() % 2 == 0 ? x : m.Bdd_not(x));
      }
      f = m.Bdd_or(f, cube);
    }
    if (f.node()->support->size() > 20) ++wide;
    std::list<bdd> primes;
    m.Bdd_prime_implicants(f, primes);
    std::list<bdd> fast;
    std::list<bdd> reference;
    std::list<bdd> others;
    std::list<bdd> reference_others;
    m.Bdd_essential_implicants(f, fast, others);
    plain::split_primes(m, f, primes, reference, reference_others);
    EXPECT_EQ(fast, reference);
    EXPECT_EQ(others, reference_others);
    m.Bdd_sop(f, fast, 1);
    plain::sop_1(m, f, reference);
    EXPECT_EQ(fast, reference) << "mode 1";
    m.Bdd_sop(f, fast, 2);
    plain::sop_2_of_primes(m, f, primes, reference);
    EXPECT_EQ(fast, reference) << "mode 2";
  }
  EXPECT_GT(wide, 10);
  EXPECT_TRUE(store_is_sound(m));
}

// More than 64 variables in the support: cubes take several words.
TEST(wide_functions, fast_members_agree_with_the_plain_algorithms) {
  bddpp_manager m;
  std::vector<bdd> x;
  for (int i = 0; i < 72; ++i) x.push_back(m.New_var_last("x" + std::to_string(i)));
  bdd long_cube = m.Bdd_one();
  for (int i = 0; i < 70; ++i) long_cube = m.Bdd_and(long_cube, i % 3 == 0 ? m.Bdd_not(x[i]) : x[i]);
  const bdd functions[] = {
      long_cube,
      m.Bdd_or(long_cube, x[71]),
      m.Bdd_or(long_cube, m.Bdd_and(x[0], m.Bdd_not(x[70]))),
      m.Bdd_or(m.Bdd_and(x[3], x[66]), m.Bdd_and(m.Bdd_not(x[3]), m.Bdd_and(x[65], x[70]))),
  };
  for (const bdd& f : functions) {
    std::list<bdd> fast;
    std::list<bdd> reference;
    m.Bdd_prime_implicants(f, fast);
    plain::prime_implicants(m, f, reference);
    EXPECT_EQ(fast, reference);
    std::list<bdd> others;
    std::list<bdd> reference_others;
    m.Bdd_essential_implicants(f, fast, others);
    plain::essential_implicants(m, f, reference, reference_others);
    EXPECT_EQ(fast, reference);
    EXPECT_EQ(others, reference_others);
    m.Bdd_sop(f, fast, 1);
    plain::sop_1(m, f, reference);
    EXPECT_EQ(fast, reference);
    m.Bdd_sop(f, fast, 2);
    plain::sop_2(m, f, reference);
    EXPECT_EQ(fast, reference);
  }
  EXPECT_TRUE(store_is_sound(m));
}

// Complements of products of literals: their lists are given in closed form,
// which must be the lists of the plain expansion and loops.
TEST(complements_of_cubes, closed_form_gives_the_lists_of_the_plain_algorithms) {
  bddpp_manager m;
  for (int i = 0; i < 14; ++i) m.New_var_last("z" + std::to_string(i));
  std::mt19937 rng(11);
  for (int k = 0; k < 60; ++k) {
    SCOPED_TRACE("function " + std::to_string(k));
    bdd cube = m.Bdd_one();
    int literals = 0;
    for (long i = 0; i < 14; ++i) {
      if (rng() % 7 < 3 || literals >= 9) continue;
      const bdd x = m.Bdd_var_by_index(i);
      cube = m.Bdd_and(cube, rng() % 2 == 0 ? x : m.Bdd_not(x));
      ++literals;
    }
    expect_lists_of_the_plain_algorithms(m, m.Bdd_not(cube));
  }
  EXPECT_TRUE(store_is_sound(m));
}

// The complement of a product of thousands of literals: its covers are its
// single literals, found without the expansion tree.
TEST(complements_of_cubes, wide_ones_are_covered_by_their_literals) {
  bddpp_manager m;
  const long width = 5000;
  for (long i = 0; i < width; ++i) m.New_var_last("w" + std::to_string(i));
  std::vector<std::pair<long, int>> literals;
  for (long i = 0; i < width; ++i) literals.emplace_back(i, i % 3 == 0 ? 0 : 1);
  const bdd f = m.Bdd_not(m.Bdd_cube_from_literals(literals));
  std::list<bdd> expected;
  for (long i = 0; i < width; i += 3) expected.push_back(m.Bdd_var_by_index(i));
  for (long i = width - 1; i >= 0; --i)
    if (i % 3 != 0) expected.push_back(m.Bdd_not(m.Bdd_var_by_index(i)));
  std::list<bdd> cover;
  for (int mode = 1; mode < 3; ++mode) {
    SCOPED_TRACE("mode " + std::to_string(mode));
    m.Bdd_sop(f, cover, mode);
    EXPECT_EQ(cover, expected);
  }
  m.Bdd_prime_implicants(f, cover);
  EXPECT_EQ(cover, expected);
  std::list<bdd> others;
  m.Bdd_essential_implicants(f, cover, others);
  EXPECT_EQ(cover, expected);
  EXPECT_TRUE(others.empty());
  EXPECT_TRUE(store_is_sound(m));
}

// ---------------------------------------------------------------------------
// The plain tree and the fatal checks

TEST_F(cover_test, tree_without_manager_is_empty_and_reported) {
  ::testing::internal::CaptureStderr();
  Tdd tree(nullptr, v("a"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "in Tdd::Tdd() : error: bdd manager not yet created !\n");
  EXPECT_EQ(tree.then_child, nullptr);
  std::list<bdd> primes{v("a")};
  tree.Bdd_prime_implicants(primes);
  EXPECT_TRUE(primes.empty());
}

TEST_F(cover_test, tree_expands_then_else_and_consensus) {
  // a.b + !a.c: then b, else c, consensus b.c.
  Tdd tree(&m, any({all({v("a"), v("b")}), all({n("a"), v("c")})}));
  EXPECT_EQ(tree.label, v("a"));
  EXPECT_EQ(tree.then_child->label, v("b"));
  EXPECT_EQ(tree.else_child->label, v("c"));
  EXPECT_EQ(tree.consensus_child->label, v("b"));
  EXPECT_EQ(tree.consensus_child->then_child->label, v("c"));
  EXPECT_EQ(tree.then_child->then_child->label, m.Bdd_one());
  EXPECT_EQ(tree.then_child->else_child->label, m.Bdd_zero());
}

using cover_death_test = cover_test;

TEST_F(cover_death_test, handles_of_another_manager_are_fatal) {
  bddpp_manager other;
  const bdd foreign = other.New_var_last("a");
  const std::string second_line =
      "   bdd : adr manager= .*, is not allocated or associated with a bad BDD manager\\.\\.\\.";
  std::list<bdd> cover;
  EXPECT_RUN_ENDS(m.Bdd_sop(foreign, cover, 1), 1, "ERROR in bddpp_manager::Bdd_sop\\(\\):\n" + second_line);
  EXPECT_RUN_ENDS(m.Bdd_one_implicant(foreign), 1, "ERROR in bddpp_manager::Bdd_one_implicant\\(\\):\n" + second_line);
  EXPECT_RUN_ENDS(m.Bdd_sop(bdd(), cover, 0), 1,
                  "ERROR in bddpp_manager::Bdd_sop\\(\\):\n   bdd : adr manager= 0, link type =0");
  EXPECT_RUN_ENDS(m.Bdd_prime_implicants(foreign, cover), 1,
                  "ERROR in bddpp_manager::Bdd_prime_implicants\\(\\):\n" + second_line);
}

}  // namespace
