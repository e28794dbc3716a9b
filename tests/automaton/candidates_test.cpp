// The candidate classes of the class search: the merge of the literals of
// two products, the earlier values shared by the halves of a cut, the
// context an equation is valued under, and a candidate made from a function.
#include "b_automaton_candidates.h"
#include "small_circuit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace automaton_internal;
using test_support::small_circuit;

TEST(candidates, merged_literals_are_in_index_order_unless_two_contradict) {
  struct merge_case {
    const char* label;
    literal_list a, b;
    bool product;
    literal_list merged;  // when a product
  };
  const merge_case cases[] = {
      {"both empty", {}, {}, true, {}},
      {"one empty", {{2, 1}}, {}, true, {{2, 1}}},
      {"interleaved", {{0, 1}, {4, 0}}, {{2, 0}, {5, 1}}, true, {{0, 1}, {2, 0}, {4, 0}, {5, 1}}},
      {"a shared literal once", {{1, 1}, {3, 0}}, {{3, 0}, {6, 1}}, true, {{1, 1}, {3, 0}, {6, 1}}},
      {"complementary literals", {{1, 1}, {3, 0}}, {{3, 1}}, false, {}},
  };
  for (const merge_case& mc : cases) {
    SCOPED_TRACE(mc.label);
    for (const bool swapped : {false, true}) {
      literal_list merged{{9, 9}};  // room used before: cleared first
      EXPECT_EQ(merge_literals(swapped ? mc.b : mc.a, swapped ? mc.a : mc.b, merged), mc.product);
      if (mc.product) {
        EXPECT_EQ(merged, mc.merged);
      }
    }
  }
}

// Four values to a byte, every length across a byte's end; values given
// back are taken again by the next cut with none set.
TEST(candidates, earlier_values_keep_each_value_and_come_back_unset) {
  for (std::size_t n = 1; n <= 9; ++n) {
    SCOPED_TRACE(testing::Message() << n << " values");
    const auto value_of = [](std::size_t k) { return static_cast<int>((k * 7 + 1) % 3); };
    shared_earlier first = shared_earlier::made(n);
    first.written().set_each(n, value_of);
    const shared_earlier copy = first;
    EXPECT_TRUE(copy == first);
    for (std::size_t k = 0; k < n; ++k) EXPECT_EQ((*copy)[k], value_of(k)) << "value " << k;
    first.reset();
    EXPECT_FALSE(first);
    EXPECT_EQ((*copy)[0], value_of(0)) << "the values live while a handle holds them";
  }
  // The values of the last handle reset are the room of the next ones.
  shared_earlier full = shared_earlier::made(8);
  full.written().set_each(8, [](std::size_t) { return 2; });
  full.reset();
  const shared_earlier next = shared_earlier::made(8);
  for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ((*next)[k], 0) << "value " << k;
}

TEST(candidates, context_values_and_reduces_under_its_literals) {
  small_circuit c({}, {"a", "b"}, {"o"}, {});
  bddpp_manager* m = c.manager();
  const bdd a = c.var("a"), b = c.var("b");
  const bdd f = m->Bdd_and(a, b);
  context_literals context;
  context.values.assign(static_cast<std::size_t>(m->nb_vars), 2);
  EXPECT_EQ(context.value(m, f), 2);
  EXPECT_EQ(context.reduce(m, f), f);
  context.conjoin(c.index("a"), 1);
  EXPECT_EQ(context.value(m, f), 2);
  EXPECT_EQ(context.reduce(m, f), b);
  context.conjoin(-1, 0);  // no variable: nothing changes
  context.conjoin(c.index("a"), 1);
  EXPECT_FALSE(context.empty);
  context.conjoin(c.index("b"), 0);
  EXPECT_EQ(context.value(m, f), 0);
  // A value against a literal of the context: FALSE, under which only the
  // constants have a value and nothing is reduced.
  context.conjoin(c.index("a"), 0);
  EXPECT_TRUE(context.empty);
  EXPECT_EQ(context.value(m, f), 2);
  EXPECT_EQ(context.value(m, m->Bdd_one()), 1);
  EXPECT_EQ(context.value(m, m->Bdd_zero()), 0);
  EXPECT_EQ(context.reduce(m, f), f);
}

TEST(candidates, a_candidate_knows_whether_it_is_a_product) {
  small_circuit c({}, {"a", "b"}, {"o"}, {});
  bddpp_manager* m = c.manager();
  const bdd a = c.var("a"), b = c.var("b");
  const long ia = c.index("a"), ib = c.index("b");
  struct candidate_case {
    const char* label;
    bdd f;
    bool product;
    literal_list literals;
    std::string text;
  };
  const candidate_case cases[] = {
      {"TRUE", m->Bdd_one(), true, {}, "1"},
      {"a product", m->Bdd_and(b, m->Bdd_not(a)), true, {{ia, 0}, {ib, 1}}, "!a.b"},
      {"no product", m->Bdd_or(a, b), false, {}, ""},
  };
  for (const candidate_case& cc : cases) {
    SCOPED_TRACE(cc.label);
    for (const bool traced : {false, true}) {
      candidate made(m, cc.f, traced);
      EXPECT_EQ(made.product, cc.product);
      EXPECT_EQ(made.literals, cc.literals);
      EXPECT_EQ(made.text, traced ? m->Print_sop_to_String("+", ".", "!", "", cc.f, 2) : "");
      if (cc.product && traced) {
        EXPECT_EQ(made.text, cc.text);
      }
      EXPECT_EQ(made.function(m), cc.f);
    }
  }
  // A product known by its literals alone makes its function when asked.
  candidate by_literals;
  by_literals.product = true;
  by_literals.literals = {{ia, 1}, {ib, 0}};
  EXPECT_EQ(by_literals.cls.node(), nullptr);
  EXPECT_EQ(by_literals.function(m), m->Bdd_and(a, m->Bdd_not(b)));
}

}  // namespace
