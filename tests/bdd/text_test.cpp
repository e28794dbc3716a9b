// Sum-of-products text: the separator sets of the writers, literal order,
// constants, negation brackets, name decorations and non-cube products.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bdd_checks.h"
#include "bddpp.h"
#include "ends_run.h"

namespace {

class text_test : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(store_is_sound(m)); }
  void SetUp() override {
    for (const char* name : {"a", "b", "c"}) m.New_var_last(name);
    a = m.Bdd_var_by_name("a");
    b = m.Bdd_var_by_name("b");
    c = m.Bdd_var_by_name("c");
  }
  bddpp_manager m;
  bdd a;
  bdd b;
  bdd c;
};

TEST_F(text_test, separator_sets_of_the_writers) {
  const bdd f = m.Bdd_or(m.Bdd_and(a, m.Bdd_not(b)), c);
  struct row {
    const char* label;
    const char* or_sep;
    const char* and_sep;
    const char* not_open;
    int mode;
    const char* expected;
  };
  const row rows[] = {
      {"readable listing", "+", ".", "!", 1, "a.!b+c"},
      {"tessel", " or ", " and ", "not ", 1, "a and not b or c"},
      {"input-sensitivity trace", "+", ".", "!", 2, "c+a.!b"},
      {"debug", " + ", " . ", "!", 0, "a . b . c + a . !b + !a . c"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(m.Print_sop_to_String(r.or_sep, r.and_sep, r.not_open, "", f, r.mode), r.expected);
    std::ostringstream os;
    m.Print_sop(r.or_sep, r.and_sep, r.not_open, "", os, f, r.mode);
    EXPECT_EQ(os.str(), r.expected);
  }
  std::ostringstream os;
  Print_debug_bdd(os, f);
  EXPECT_EQ(os.str(), "a . b . c + a . !b + !a . c");
}

TEST_F(text_test, products) {
  struct row {
    const char* label;
    bdd cube;
    const char* and_sep;
    const char* not_open;
    const char* not_close;
    const char* expected;
  };
  const row rows[] = {
      {"built in reverse order", m.Bdd_and(c, m.Bdd_and(m.Bdd_not(b), a)), ".", "!", "", "a.!b.c"},
      {"negation in brackets", m.Bdd_and(a, m.Bdd_not(b)), ".", "not(", ")", "a.not(b)"},
      {"decision-tree listing", m.Bdd_and(a, m.Bdd_not(b)), ", ", "not ", "", "a, not b"},
      {"single literal", a, ".", "!", "", "a"},
      {"single negated literal", m.Bdd_not(a), " and ", "not ", "", "not a"},
      {"TRUE", m.Bdd_one(), ".", "!", "", "1"},
      {"FALSE", m.Bdd_zero(), ".", "!", "", "0"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.label);
    EXPECT_EQ(m.Print_product_to_String(r.and_sep, r.not_open, r.not_close, r.cube), r.expected);
  }
}

// The texts made once per literal give the product texts Put_literals
// gives, appended after what the text holds; an index the manager does not
// have reads "?". A variable added later is not covered.
TEST_F(text_test, literal_texts_made_once_give_the_product_texts) {
  struct row {
    const char* and_sep;
    const char* not_open;
    const char* not_close;
    std::vector<std::pair<long, int>> literals;
    const char* expected;
  };
  const row rows[] = {
      {".", "!", "", {{0, 1}, {1, 0}, {2, 1}}, "a.!b.c"},
      {" and ", "not ", "", {{1, 0}, {2, 0}}, "not b and not c"},
      {", ", "not(", ")", {{0, 0}}, "not(a)"},
      {".", "!", "", {}, ""},
      {".", "!", "", {{0, 1}, {7, 0}, {-2, 1}}, "a.!?.?"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.expected);
    const bdd_literal_texts texts(m, r.and_sep, r.not_open, r.not_close);
    std::string made = "kept|";
    texts.put(made, r.literals);
    std::string expected = "kept|";
    m.Put_literals(expected, r.and_sep, r.not_open, r.not_close, r.literals);
    EXPECT_EQ(made, expected);
    EXPECT_EQ(made, std::string("kept|") + r.expected);
  }
  const bdd_literal_texts texts(m, ".", "!", "");
  EXPECT_TRUE(texts.covers(m));
  m.New_var_last("d");
  EXPECT_FALSE(texts.covers(m));
}

TEST_F(text_test, constants_in_every_mode) {
  for (int mode : {0, 1, 2, 3}) {
    SCOPED_TRACE(mode);
    EXPECT_EQ(m.Print_sop_to_String("+", ".", "!", "", m.Bdd_one(), mode), "1");
    EXPECT_EQ(m.Print_sop_to_String("+", ".", "!", "", m.Bdd_zero(), mode), "0");
  }
}

TEST_F(text_test, prefix_and_suffix_wrap_each_name_inside_the_negation) {
  const bdd f = m.Bdd_or(m.Bdd_and(a, m.Bdd_not(b)), c);
  EXPECT_EQ(m.Print_product_to_String_pref_suff(".", "not(", ")", m.Bdd_and(a, m.Bdd_not(b)), "s_", "'"),
            "s_a'.not(s_b')");
  EXPECT_EQ(m.Print_sop_to_String_pref_suff("+", ".", "!", "", f, "<", ">", 1), "<a>.!<b>+<c>");
  EXPECT_EQ(m.Print_sop_to_String_pref_suff("+", ".", "!", "", m.Bdd_one(), "<", ">", 1), "1");
}

TEST_F(text_test, non_cube_product_reads_its_then_first_path_and_warns) {
  // a + b: the then edge of a is TRUE, so the walk records !a and goes on to b.
  ::testing::internal::CaptureStderr();
  const std::string text = m.Print_product_to_String(".", "!", "", m.Bdd_or(a, b));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warning 1: Bddpp_manager::Bdd_node_to_literals() not used with a cube ...\n");
  EXPECT_EQ(text, "!a.b");
}

using text_death_test = text_test;

TEST_F(text_death_test, debug_text_of_a_handle_without_manager_is_fatal) {
  std::ostringstream os;
  EXPECT_RUN_ENDS(Print_debug_bdd(os, bdd()), 1, "ERROR in bddpp_manager::Bdd_sop\\(\\):\n   bdd : adr manager= 0");
}

}  // namespace
