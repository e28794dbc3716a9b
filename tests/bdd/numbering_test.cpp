// The node numbering of the cached operations against a plain recursion:
// run over the same operations in two managers, both give every node the
// same global id.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bdd_checks.h"
#include "bddpp.h"

namespace {

// Numbering. The operations keep a computed table; the plain recursions below
// keep none and revisit shared sub-diagrams once per path. Run over the same
// sequence of operations in two managers, both must give every node the same
// global id.

struct plain {
  bddpp_manager& m;

  long level(const bdd_node* n) const {
    return n == m.one_node ? -1 : m.index_of_id[static_cast<std::size_t>(n->var_id)];
  }

  bdd_node* combine(bool disjunction, int a, bdd_node* x, int b, bdd_node* y, int& sign) {
    if (x == m.one_node) {
      if (disjunction == (a == 1)) {
        sign = disjunction ? 1 : -1;
        return m.one_node;
      }
      sign = b;
      return y;
    }
    if (y == m.one_node) {
      if (disjunction == (b == 1)) {
        sign = disjunction ? 1 : -1;
        return m.one_node;
      }
      sign = a;
      return x;
    }
    if (x == y) {
      if (a == b) {
        sign = a;
        return x;
      }
      sign = disjunction ? 1 : -1;
      return m.one_node;
    }
    const long lx = level(x);
    const long ly = level(y);
    int s1 = 1;
    int s2 = 1;
    bdd_node* r1;
    bdd_node* r2;
    long l;
    if (lx < ly) {
      r1 = combine(disjunction, a, x->then_node, b, y, s1);
      r2 = combine(disjunction, a * x->else_link_type, x->else_node, b, y, s2);
      l = lx;
    } else if (lx > ly) {
      r1 = combine(disjunction, b, y->then_node, a, x, s1);
      r2 = combine(disjunction, b * y->else_link_type, y->else_node, a, x, s2);
      l = ly;
    } else {
      r1 = combine(disjunction, a, x->then_node, b, y->then_node, s1);
      r2 = combine(disjunction, a * x->else_link_type, x->else_node, b * y->else_link_type, y->else_node, s2);
      l = lx;
    }
    if (r1 == r2 && s1 == s2) {
      sign = s1;
      return r1;
    }
    sign = 1;
    return m.Find_or_create_bdd_node(l, s1, s2, r1, r2, sign);
  }

  bdd op(bool disjunction, const bdd& f, const bdd& g) {
    int sign = 1;
    bdd_node* n = combine(disjunction, f.link_type(), f.node(), g.link_type(), g.node(), sign);
    return bdd(&m, sign, n);
  }
  bdd conj(const bdd& f, const bdd& g) { return op(false, f, g); }
  bdd disj(const bdd& f, const bdd& g) { return op(true, f, g); }
  bdd exclusive(const bdd& f, const bdd& g) {
    const bdd left = conj(f, m.Bdd_not(g));
    const bdd right = conj(m.Bdd_not(f), g);
    return disj(left, right);
  }

  bdd_node* restrict(int a, bdd_node* n, const int* v, int& sign) {
    sign = a;
    if (n == m.one_node) return n;
    const long i = level(n);
    if (v[i] == 1) return restrict(a, n->then_node, v, sign);
    if (v[i] != 2) return restrict(a * n->else_link_type, n->else_node, v, sign);
    int s1 = 1;
    int s2 = 1;
    bdd_node* r1 = restrict(a, n->then_node, v, s1);
    bdd_node* r2 = restrict(a * n->else_link_type, n->else_node, v, s2);
    if (r1 == r2 && s1 == s2) {
      sign = s1;
      return r1;
    }
    sign = 1;
    return m.Find_or_create_bdd_node(i, s1, s2, r1, r2, sign);
  }

  bdd cube_reduce(const bdd& f, const bdd& c) {
    if (f.node() == m.one_node || c.node() == m.one_node) return f;
    std::vector<int> v(static_cast<std::size_t>(m.nb_vars));
    m.Bdd_to_literals(c, v.data());
    int sign = 1;
    bdd_node* n = restrict(f.link_type(), f.node(), v.data(), sign);
    return bdd(&m, sign, n);
  }

  // The literals conjoined from the last one up, each on top of the product
  // of those after it.
  bdd cube_of(const std::vector<int>& v) {
    bdd cube = m.Bdd_one();
    for (long i = m.nb_vars - 1; i >= 0; --i) {
      if (v[static_cast<std::size_t>(i)] == 0) cube = conj(m.Bdd_not(m.Bdd_var_by_index(i)), cube);
      if (v[static_cast<std::size_t>(i)] == 1) cube = conj(m.Bdd_var_by_index(i), cube);
    }
    return cube;
  }

  bdd keep_first(const bdd& f, long n) {
    if (f.node() == m.one_node) return f;
    const long d = level(f.node());
    if (d >= n) return m.Bdd_one();
    const bdd high = keep_first(m.Bdd_then(f), n);
    const bdd low = keep_first(m.Bdd_else(f), n);
    const bdd x = m.Bdd_var_by_index(d);
    const bdd when_true = conj(x, high);
    const bdd when_false = conj(m.Bdd_not(x), low);
    return disj(when_true, when_false);
  }

  bdd_node* rebuild(bddpp_manager& from, bdd_node* n) {
    if (n == from.one_node) return m.one_node;
    bdd_node* t = rebuild(from, n->then_node);
    bdd_node* e = rebuild(from, n->else_node);
    int sign = 1;
    return m.Find_or_create_bdd_node(from.index_of_id[static_cast<std::size_t>(n->var_id)], 1, n->else_link_type, t, e,
                                     sign);
  }
};

TEST(OpsTest, CachedOperationsNumberNodesAsThePlainRecursion) {
  const int vars = 10;
  bddpp_manager cached;
  bddpp_manager reference;
  std::vector<bdd> pool_cached;
  std::vector<bdd> pool_reference;
  for (int i = 0; i < vars; ++i) {
    const std::string name = "x" + std::to_string(i);
    pool_cached.push_back(cached.New_var_last(name));
    pool_reference.push_back(reference.New_var_last(name));
  }
  bddpp_manager cached_copy(&cached);
  bddpp_manager reference_copy(&reference);
  plain ref{reference};
  plain ref_copy{reference_copy};

  std::mt19937 random(2024);
  const auto pick = [&random](std::size_t size) {
    return std::uniform_int_distribution<std::size_t>(0, size - 1)(random);
  };
  for (int step = 0; step < 400; ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    const std::size_t i = pick(pool_cached.size());
    const std::size_t j = pick(pool_cached.size());
    const int sign_i = random() % 2 == 0 ? 1 : -1;
    const bdd f = sign_i == 1 ? pool_cached[i] : cached.Bdd_not(pool_cached[i]);
    const bdd fr = sign_i == 1 ? pool_reference[i] : reference.Bdd_not(pool_reference[i]);
    const bdd& g = pool_cached[j];
    const bdd& gr = pool_reference[j];
    bdd r;
    bdd rr;
    switch (random() % 6) {
      case 0:
        r = cached.Bdd_and(f, g);
        rr = ref.conj(fr, gr);
        break;
      case 1:
        r = cached.Bdd_or(f, g);
        rr = ref.disj(fr, gr);
        break;
      case 2:
        r = cached.Bdd_xor(f, g);
        rr = ref.exclusive(fr, gr);
        break;
      case 3: {
        std::vector<int> v(vars, 2);
        for (int k = 0; k < 3; ++k) v[pick(vars)] = static_cast<int>(random() % 2);
        const bdd cube = cached.Literals_to_bdd(v.data());
        const bdd cube_r = ref.cube_of(v);
        ASSERT_EQ(cube.node()->global_id, cube_r.node()->global_id);
        r = cached.Bdd_cube_reduce(f, cube);
        rr = ref.cube_reduce(fr, cube_r);
        break;
      }
      case 4: {
        const long keep = static_cast<long>(pick(vars));
        r = cached.Bdd_keep_first_variables(f, keep);
        rr = ref.keep_first(fr, keep);
        break;
      }
      default: {
        const bdd copied = Bdd_isomorphe(&cached_copy, &cached, f);
        const bdd_node* n = ref_copy.rebuild(reference, fr.node());
        ASSERT_EQ(copied.node()->global_id, n->global_id);
        ASSERT_EQ(cached_copy.next_global_id, reference_copy.next_global_id);
        continue;
      }
    }
    ASSERT_EQ(r.link_type(), rr.link_type());
    ASSERT_EQ(r.node()->global_id, rr.node()->global_id);
    ASSERT_EQ(cached.next_global_id, reference.next_global_id);
    pool_cached.push_back(r);
    pool_reference.push_back(rr);
  }
  EXPECT_GT(cached.next_global_id, 500);
  EXPECT_TRUE(store_is_sound(cached));
  EXPECT_TRUE(store_is_sound(cached_copy));
}

}  // namespace
