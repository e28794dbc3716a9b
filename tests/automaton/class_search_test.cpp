// The class search on its own: what its options keep of each class, and the
// searches kept from state to state.
#include "b_automaton_class_search.h"
#include "b_automaton_kept_classes.h"
#include "small_circuit.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace {

using test_support::small_circuit;

// The equations of a circuit without latches in late-date order, as the
// analysis of its only state gives them to the search.
std::vector<examined_equation> order_of(const small_circuit& c) {
  std::vector<examined_equation> order;
  for (const int slot : c.wood()->latest_sort()) order.push_back({c.wood()->exp_table[slot]->right_member, slot});
  return order;
}

// o = a.b, p = a.c: the search finds a.b.c, a.b.!c (both cut from products:
// their literals are made, not their functions), a.!b.c (a product cut from
// the function !b+!a: its function is made) and !b.!c+!a, no product. The
// values of (o, p) over the three products are 11, 10 and 01.
TEST(class_search, options_choose_what_the_result_keeps) {
  small_circuit c({}, {"a", "b", "c"}, {"o", "p"}, {});
  bddpp_manager* m = c.manager();
  const bdd a = c.var("a"), b = c.var("b"), nb = m->Bdd_not(b), cv = c.var("c"), nc = m->Bdd_not(cv);
  c.define("o", m->Bdd_and(a, b));
  c.define("p", m->Bdd_and(a, cv));
  c.build();
  const bdd abc = m->Bdd_and(a, m->Bdd_and(b, cv)), abnc = m->Bdd_and(a, m->Bdd_and(b, nc)),
            anbc = m->Bdd_and(a, m->Bdd_and(nb, cv));
  const bdd rest = m->Bdd_or(m->Bdd_not(a), m->Bdd_and(nb, nc));
  const std::size_t npos = std::string::npos;

  struct options_case {
    const char* label;
    bool products;
    std::size_t values_bytes;
    bool take;
    std::vector<bdd> handed;   // the classes handed to the taker
    std::vector<bdd> classes;  // the classes given back, as functions
    std::vector<bool> empty;   // by class given back: an empty handle, its literals standing for it
    std::vector<std::size_t> starts;
    std::vector<char> values;  // the values kept
  };
  const options_case cases[] = {
      {"functions only",
       false,
       0,
       false,
       {},
       {abc, abnc, anbc, rest},
       {false, false, false, false},
       {npos, npos, npos, npos},
       {}},
      {"products",
       true,
       0,
       false,
       {},
       {abc, abnc, anbc, rest},
       {true, true, false, false},
       {npos, npos, npos, npos},
       {}},
      {"values",
       false,
       100,
       false,
       {},
       {abc, abnc, anbc, rest},
       {false, false, false, false},
       {0, 2, 4, npos},
       {1, 1, 1, 0, 0, 1}},
      // The values of two classes fill the bytes: those of the third would
      // pass them, and are not kept.
      {"values within four bytes",
       false,
       4,
       false,
       {},
       {abc, abnc, anbc, rest},
       {false, false, false, false},
       {0, 2, npos, npos},
       {1, 1, 1, 0}},
      // The products are handed over up to the first other class.
      {"taker", true, 100, true, {abc, abnc, anbc}, {rest}, {false}, {npos}, {}},
  };
  const bdd_literal_texts texts(*m, ".", "!", "");
  const long o = c.index("o"), p = c.index("p");
  for (const options_case& oc : cases) {
    SCOPED_TRACE(oc.label);
    std::vector<bdd> handed;
    std::string handed_values;
    const class_taker_with_values take = [&](const bdd& cls, const bdd_literal_list& literals, const int* values) {
      // A function made on the way comes with the literals.
      if (cls.node() != nullptr) {
        EXPECT_EQ(cls, m->Bdd_cube_from_literals(literals));
      }
      handed.push_back(m->Bdd_cube_from_literals(literals));
      handed_values += {static_cast<char>('0' + values[o]), static_cast<char>('0' + values[p])};
    };
    class_search_options options;
    options.products = oc.products;
    options.values_bytes = oc.values_bytes;
    if (oc.take) options.take = &take;
    for (const bool resume : {false, true}) {
      SCOPED_TRACE(resume ? "resumed" : "from the first equation");
      options.resume = resume;
      handed.clear();
      handed_values.clear();
      testing::internal::CaptureStderr();
      const class_search_result result = search_classes(m, order_of(c), texts, options);
      testing::internal::GetCapturedStderr();
      EXPECT_EQ(handed, oc.handed);
      if (oc.take) {
        EXPECT_EQ(handed_values, "111001");
      }
      ASSERT_EQ(result.classes.size(), oc.classes.size());
      EXPECT_EQ(result.products.size(), oc.products ? oc.classes.size() : 0u);
      std::size_t k = 0;
      for (const bdd& cls : result.classes) {
        SCOPED_TRACE(testing::Message() << "class " << k);
        EXPECT_EQ(cls.node() == nullptr, oc.empty[k]);
        if (cls.node() != nullptr) {
          EXPECT_EQ(cls, oc.classes[k]);
        }
        if (oc.products) {
          bdd_literal_list literals;
          const bool product = m->Bdd_cube_literal_list(oc.classes[k], literals);
          EXPECT_EQ(result.products[k], product ? std::optional<bdd_literal_list>(literals) : std::nullopt);
        }
        ++k;
      }
      EXPECT_EQ(result.starts, oc.starts);
      EXPECT_EQ(result.values, oc.values);
    }
  }
}

// Records of searches made for orders that differ only in the variable
// their first equation defines: all of the same size.
std::vector<examined_equation> order_defining(const small_circuit& c, long first) {
  std::vector<examined_equation> order = order_of(c);
  order[0].defined = first;
  return order;
}

// A search is kept once it has been asked for twice, found again from then
// on for the same order and resume, and the least recently found goes when
// the room is full; one that alone would take more than a quarter of the
// room is not kept, and a new variable order forgets them all.
TEST(kept_classes, searches_are_kept_found_and_forgotten) {
  small_circuit c({}, {"a1", "a2", "a3", "b1", "b2", "b3"}, {"o"}, {});
  bddpp_manager* m = c.manager();
  bdd f = m->Bdd_zero();
  for (const char* k : {"1", "2", "3"}) {
    f = m->Bdd_or(f, m->Bdd_and(c.var(std::string("a") + k), c.var(std::string("b") + k)));
  }
  c.define("o", f);
  c.build();
  const auto asked_twice = [&](kept_classes& kept, const std::vector<examined_equation>& order, bool resume) {
    bool again = true;
    EXPECT_EQ(kept.find(m, order, resume, again), nullptr);
    EXPECT_FALSE(again);
    EXPECT_EQ(kept.find(m, order, resume, again), nullptr);
    EXPECT_TRUE(again);
  };
  const auto found = [&](kept_classes& kept, const std::vector<examined_equation>& order, bool resume) {
    bool again = false;
    return kept.find(m, order, resume, again) != nullptr;
  };
  const auto keep = [&](kept_classes& kept, const std::vector<examined_equation>& order, bool resume) {
    kept_search record = kept_classes::started(m, order, resume);
    record.result.classes.push_back(m->Bdd_one());
    kept.keep(m, std::move(record));
  };

  // The size of one record, from a room that holds it easily.
  std::size_t bytes = 0;
  {
    kept_classes kept(std::size_t{1} << 20);
    const std::vector<examined_equation> order = order_defining(c, 0);
    asked_twice(kept, order, true);
    keep(kept, order, true);
    bool again = false;
    const kept_search* record = kept.find(m, order, true, again);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->result.classes, std::list<bdd>{m->Bdd_one()});
    EXPECT_FALSE(found(kept, order, false)) << "another resume";
    EXPECT_FALSE(found(kept, order_defining(c, 1), true)) << "another order";
    bytes = record->bytes;
  }
  ASSERT_GT(bytes, 0u);

  // Room for four: the fifth pushes out the least recently found.
  kept_classes kept(4 * bytes);
  for (long k = 0; k < 4; ++k) {
    asked_twice(kept, order_defining(c, k), true);
    keep(kept, order_defining(c, k), true);
  }
  EXPECT_TRUE(found(kept, order_defining(c, 0), true));
  asked_twice(kept, order_defining(c, 4), true);
  keep(kept, order_defining(c, 4), true);
  for (long k = 0; k < 5; ++k) EXPECT_EQ(found(kept, order_defining(c, k), true), k != 1) << "order " << k;

  // A room where one record takes more than a quarter keeps none.
  kept_classes small(4 * bytes - 1);
  asked_twice(small, order_defining(c, 0), true);
  keep(small, order_defining(c, 0), true);
  EXPECT_FALSE(found(small, order_defining(c, 0), true));

  // The sum of the a.b pairs is small only once each a sits beside its b.
  const std::vector<long> order_before = m->index_of_id;
  Bdd_sift(*m, {}, 1000000);
  ASSERT_NE(m->index_of_id, order_before);
  EXPECT_FALSE(found(kept, order_defining(c, 0), true));
}

}  // namespace
