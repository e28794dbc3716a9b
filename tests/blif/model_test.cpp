// The front end with real model building: the declaration's variables, the
// initial values, the equations of the covers and the automaton.
#include "b_automaton.h"
#include "blif_test_files.h"
#include "ends_run.h"
#include "fake_formspp.h"
#include "front_end_run.h"
#include "full_blif.h"
#include "parse_blif.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::front_end_run;

// Right member of the equation of `name`; a null handle when there is none.
bdd equation_of(const circuit& read, const std::string& name) {
  const long index = read.declaration->ident_associe(name);
  Bddexpressionwood* wood = read.declaration->wood_associee();
  if (index < 0 || index >= wood->nb_bdd_vars || wood->exp_table[index] == nullptr) return bdd();
  return wood->exp_table[index]->right_member;
}

// Builds the expected function from the literals of a and b.
using function_builder = std::function<bdd(bddpp_manager&, const bdd& a, const bdd& b)>;

TEST(CoverConversion, FunctionsOfCovers) {
  struct cover_case {
    const char* label;
    std::string block;  // a `.names` block over inputs a, b and output c
    function_builder expected;
  };
  const std::vector<cover_case> cases = {
      {"two ON rows", ".names a b c\n11 1\n00 1\n",
       [](bddpp_manager& m, const bdd& a, const bdd& b) {
         return m.Bdd_or(m.Bdd_and(a, b), m.Bdd_and(m.Bdd_not(a), m.Bdd_not(b)));
       }},
      {"don't cares", ".names a b c\n1- 1\n-1 1\n",
       [](bddpp_manager& m, const bdd& a, const bdd& b) { return m.Bdd_or(a, b); }},
      {"two OFF rows", ".names a b c\n11 0\n00 0\n",
       [](bddpp_manager& m, const bdd& a, const bdd& b) {
         return m.Bdd_not(m.Bdd_or(m.Bdd_and(a, b), m.Bdd_and(m.Bdd_not(a), m.Bdd_not(b))));
       }},
      {"one OFF row", ".names a c\n1 0\n", [](bddpp_manager& m, const bdd& a, const bdd&) { return m.Bdd_not(a); }},
      {"one ON row on a negative literal", ".names a c\n0 1\n",
       [](bddpp_manager& m, const bdd& a, const bdd&) { return m.Bdd_not(a); }},
      {"no input and no row", ".names c\n", [](bddpp_manager& m, const bdd&, const bdd&) { return m.Bdd_zero(); }},
      {"no input, row 1", ".names c\n1\n", [](bddpp_manager& m, const bdd&, const bdd&) { return m.Bdd_one(); }},
      {"no input, row 0", ".names c\n0\n", [](bddpp_manager& m, const bdd&, const bdd&) { return m.Bdd_zero(); }},
      {"inputs and no row", ".names a b c\n", [](bddpp_manager& m, const bdd&, const bdd&) { return m.Bdd_zero(); }},
      {"a row without output value", ".names a b c\n11\n",
       [](bddpp_manager& m, const bdd& a, const bdd& b) { return m.Bdd_and(a, b); }},
      {"a row shorter still", ".names a b c\n1\n", [](bddpp_manager&, const bdd& a, const bdd&) { return a; }},
      {"all don't cares", ".names a b c\n-- 1\n", [](bddpp_manager& m, const bdd&, const bdd&) { return m.Bdd_one(); }},
      {"a don't care as output value", ".names a b c\n01 -\n",
       [](bddpp_manager& m, const bdd& a, const bdd& b) { return m.Bdd_and(m.Bdd_not(a), b); }},
      {"ON and OFF rows mixed: the ON rows count", ".names a b c\n00 0\n11 1\n10 0\n",
       [](bddpp_manager& m, const bdd& a, const bdd& b) { return m.Bdd_and(a, b); }},
      {"a later block replaces an earlier one", ".names a b c\n11 1\n.names a b c\n1- 0\n",
       [](bddpp_manager& m, const bdd& a, const bdd&) { return m.Bdd_not(a); }},
  };
  for (const cover_case& c : cases) {
    SCOPED_TRACE(c.label);
    const front_end_run run(test_support::write_blif(".model m\n.inputs a b\n.outputs c\n" + c.block + ".end\n"));
    ASSERT_EQ(run.status, 0);
    bddpp_manager& m = *run.declaration()->manager_associe();
    const bdd expected = c.expected(m, m.Bdd_var_by_name("a"), m.Bdd_var_by_name("b"));
    EXPECT_TRUE(equation_of(*run.parser.built, "c") == expected);
    EXPECT_EQ(run.declaration()->wood_associee()->exp_number(), 1);
  }
}

// Covers far wider or longer than a circuit's usual ones, read by both
// readers (the -full reader refuses a cover that mixes ON and OFF rows):
// each function is the sum of its rows' cubes, taken one after the other
// here (the complement of the sum for OFF rows).
TEST(CoverConversion, WideAndLongCovers) {
  struct shape {
    const char* label;
    int inputs;
    int rows;
    char output;  // of every row: '1' (ON) or '0' (OFF); 'm' mixes both
  };
  const shape shapes[] = {
      {"two ON rows of 20,000 inputs", 20000, 2, '1'},
      {"two OFF rows of 20,000 inputs", 20000, 2, '0'},
      {"2,000 ON rows of 16 inputs", 16, 2000, '1'},
      {"2,000 rows of 16 inputs, ON and OFF mixed", 16, 2000, 'm'},
  };
  std::mt19937 random(11);
  for (const shape& c : shapes) {
    SCOPED_TRACE(c.label);
    std::string names;
    for (int i = 0; i < c.inputs; ++i) names += " a" + std::to_string(i);
    std::string text = ".model m\n.inputs" + names + "\n.outputs o\n.names" + names + " o\n";
    std::vector<std::string> rows;
    for (int r = 0; r < c.rows; ++r) {
      std::string row;
      for (int i = 0; i < c.inputs; ++i) row += "01-"[random() % 3];
      row += c.output != 'm' ? c.output : "01"[random() % 2];
      rows.push_back(row);
      text += row.substr(0, static_cast<std::size_t>(c.inputs)) + " " + row.back() + "\n";
    }
    const std::string path = test_support::write_blif(text + ".end\n");

    const auto expected_in = [&](bddpp_manager& m) {
      bdd on = m.Bdd_zero();
      bdd off = m.Bdd_zero();
      bool any_on = false;
      for (const std::string& row : rows) {
        bdd_literal_list literals;
        for (int i = 0; i < c.inputs; ++i) {
          const char value = row[static_cast<std::size_t>(i)];
          if (value != '-') literals.emplace_back(m.Index_var_by_name("a" + std::to_string(i)), value - '0');
        }
        const bdd cube = m.Bdd_cube_from_literals(literals);
        if (row.back() == '1') {
          on = m.Bdd_or(on, cube);
          any_on = true;
        } else {
          off = m.Bdd_or(off, cube);
        }
      }
      return any_on ? on : m.Bdd_not(off);
    };
    {
      const front_end_run run(path);
      ASSERT_EQ(run.status, 0);
      bddpp_manager& m = *run.declaration()->manager_associe();
      EXPECT_TRUE(equation_of(*run.parser.built, "o") == expected_in(m));
    }
    if (c.output == 'm') continue;
    std::ifstream input(path, std::ios::binary);
    std::ostringstream echo;
    testing::internal::CaptureStderr();
    const std::unique_ptr<circuit> read = read_full_blif(path, input, echo);
    testing::internal::GetCapturedStderr();
    bddpp_manager& m = *read->declaration->manager_associe();
    EXPECT_TRUE(equation_of(*read, "o") == expected_in(m));
  }
}

TEST(CoverConversion, NamesWithoutVariable) {
  Bddexpressionwood wood;
  const bdd a = wood.New_var_last("a");
  wood.New_var_last("c");
  bddpp_manager& m = *wood.manager;

  class_equation_blif unknown_output;
  unknown_output.vars = {"a", "z"};
  unknown_output.pla = {"11"};
  EXPECT_EQ(unknown_output.bddexpression_convert(&wood), nullptr);
  EXPECT_EQ(wood.exp_number(), 0);

  // An unknown input column reads as the constant false.
  class_equation_blif unknown_input;
  unknown_input.vars = {"a", "y", "c"};
  unknown_input.pla = {"111", "101"};
  Bddexpression* equation = unknown_input.bddexpression_convert(&wood);
  ASSERT_NE(equation, nullptr);
  EXPECT_TRUE(equation->right_member == a);
  EXPECT_TRUE(equation->left_member == m.Bdd_var_by_name("c"));
  EXPECT_EQ(equation->name, "c");
  EXPECT_EQ(wood.exp_number(), 1);
}

TEST(CoverConversionDeathTest, RowLongerThanItsNamesLine) {
  const std::string path = test_support::write_blif(".model m\n.inputs a\n.outputs b\n.names a b\n1 1 1\n.end");
  EXPECT_RUN_ENDS(front_end_run{path}, 1, "^error in blif definition about \"b\" variable\n$");
}

TEST(ModelBuilding, MinimalModel) {
  testing::internal::CaptureStderr();
  const front_end_run run(test_support::write_blif(".model m\n.inputs a\n.outputs b\n.names a b\n1 1\n.end"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "parsing terminated ...\n");
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.parser.preparse_ok, 0);
  ASSERT_NE(run.automaton(), nullptr);
  const b_automaton& automaton = *run.automaton();
  EXPECT_EQ(automaton.nb_inputs(), 1);
  EXPECT_EQ(automaton.nb_outputs(), 1);
  EXPECT_EQ(automaton.nb_state_vars(), 0);
  EXPECT_EQ(automaton.nb_locals(), 0);
  bddpp_manager& m = *automaton.manager_associe();
  EXPECT_TRUE(equation_of(*run.parser.built, "b") == m.Bdd_var_by_name("a"));
  EXPECT_TRUE(automaton.assertion == m.Bdd_one());
  EXPECT_TRUE(automaton.invariant == m.Bdd_zero());
}

TEST(ModelBuilding, ModelWithoutEquations) {
  const front_end_run run(test_support::write_blif(".model m\n.end\n"));
  EXPECT_EQ(run.status, 0);
  ASSERT_NE(run.automaton(), nullptr);
  EXPECT_EQ(run.declaration()->wood_associee()->exp_number(), 0);
}

TEST(ModelBuilding, VariableOrder) {
  struct order_case {
    const char* label;
    std::string input;
    std::vector<std::string> names;  // variable names by index
  };
  const std::vector<order_case> cases = {
      {"latches, latch inputs, inputs, outputs, locals",
       ".model m\n.inputs i2 i1\n.outputs o\n.latch n s 0\n.names i1 i2 t\n11 1\n.names t s n\n11 1\n"
       ".names t o\n1 1\n.end\n",
       {"s", "n", "i1", "i2", "o", "t"}},
      {"a chain of latches",
       ".model m\n.inputs i\n.latch a b 0\n.latch b c 1\n.names i c a\n11 1\n.end\n",
       {"b", "c", "a", "i"}},
      {"a latch output that is also an output",
       ".model m\n.inputs i\n.outputs s\n.latch n s 1\n.names i s n\n11 1\n.end\n",
       {"s", "n", "i"}},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(c.label);
    const front_end_run run(test_support::write_blif(c.input));
    ASSERT_EQ(run.status, 0);
    bddpp_manager& m = *run.declaration()->manager_associe();
    ASSERT_EQ(m.nb_vars, static_cast<long>(c.names.size()));
    for (std::size_t k = 0; k < c.names.size(); ++k) EXPECT_EQ(m.Name_var_by_index(static_cast<long>(k)), c.names[k]);
  }
}

// The netlist the parse fills: each cover's rows one character a name (a
// short row completed with free inputs and the ON value, "-" as output an
// ON row), each latch with its initial value; a block whose output the
// pre-parse did not see defines nothing.
TEST(ModelBuilding, TheNetlistHoldsTheCoversAndLatchesAsRead) {
  front_end_run run(test_support::write_blif(
      ".model m\n.inputs a b\n.outputs o\n.latch d q 1\n.names a b q o\n1\n01- -\n110 0\n.names q d\n0 1\n.end"));
  ASSERT_EQ(run.status, 0);
  const netlist& net = run.parser.net;
  ASSERT_EQ(net.covers.size(), 2u);
  const netlist_cover& o = net.covers[0];
  EXPECT_EQ(o.inputs, 3u);
  EXPECT_EQ(std::string(o.values, 4 * o.rows),
            "1--1"
            "01-1"
            "1100");
  EXPECT_EQ(net.names[net.cover_signals[o.first_signal + 3]], "o");
  ASSERT_EQ(net.latches.size(), 1u);
  EXPECT_EQ(net.names[net.latches[0].input], "d");
  EXPECT_EQ(net.names[net.latches[0].output], "q");
  EXPECT_EQ(net.latches[0].initial, 1);
}

TEST(ModelBuilding, InitialValuesAtStateIndices) {
  struct latch_case {
    const char* label;
    std::string latches;
    std::vector<int> values;
  };
  const std::vector<latch_case> cases = {
      {"in file order", ".latch n1 s1 1\n.names s2 s1 n1\n11 1\n.latch n2 s2 0\n.names s1 n2\n1 1\n", {1, 0}},
      {"second latch first in value",
       ".latch n1 s1 0\n.latch n2 s2 1\n.names s1 s2 n1\n1- 1\n.names s1 n2\n1 1\n",
       {0, 1}},
      {"one state signal twice: the later value wins", ".latch n1 s 1\n.latch n2 s 0\n", {0, 0}},
  };
  for (const latch_case& c : cases) {
    SCOPED_TRACE(c.label);
    const front_end_run run(test_support::write_blif(".model m\n" + c.latches + ".end\n"));
    ASSERT_EQ(run.status, 0);
    ASSERT_NE(run.automaton(), nullptr);
    EXPECT_EQ(run.automaton()->initial_values, c.values);
  }
}

TEST(ModelBuilding, TextAfterEnd) {
  test_support::clear_shown_messages();
  testing::internal::CaptureStderr();
  const front_end_run run(test_support::write_blif(".model m\n.inputs a\n.end\n \n"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "preparsing file ...\n"
            "parsing terminated ...\n"
            "syntax error, unexpected TOKEN_NL, expecting $end\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.automaton(), nullptr);
  ASSERT_EQ(test_support::shown_messages().size(), 1u);
  EXPECT_EQ(test_support::shown_messages()[0].text, "syntax error, unexpected TOKEN_NL, expecting $end");
}

TEST(ModelBuildingDeathTest, ClashEndsBeforeParsing) {
  const std::string path = test_support::write_blif(".model m\n.inputs a\n.outputs a\n.end");
  EXPECT_RUN_ENDS(front_end_run{path}, 1,
                  "^PARSING ERROR: sets of inputs and outputs are not exclusive !\n --> Found Signal: \"a\"\n$");
}

TEST(ModelBuildingDeathTest, SecondParseEndsTheProcess) {
  front_end_run run(test_support::write_blif(".model m\n.end"));
  ASSERT_EQ(run.status, 0);
  EXPECT_RUN_ENDS(run.parser.parse(run.trace, 0), 1, "");
}

TEST(ModelBuilding, PreparseAgainReplacesTheModel) {
  const std::string first = test_support::write_blif(".model m\n.inputs a b\n.end");
  const std::string second = test_support::write_blif(".model m\n.inputs c\n.end");
  front_end_run run(first);
  ASSERT_NE(run.automaton(), nullptr);
  run.parser.preparse(second.c_str());
  EXPECT_EQ(run.automaton(), nullptr);
  ASSERT_TRUE(run.parser.net.variables);
  EXPECT_EQ(run.parser.net.variables->inputs, std::vector<std::string>{"c"});
}

}  // namespace
