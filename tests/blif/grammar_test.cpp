// The grammar on its own: the accepted language, the syntax-error messages,
// the trace and the model-building calls it makes, recorded.
#include "ends_run.h"
#include "fake_formspp.h"
#include "parse_blif.h"
#include "recording_model.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using test_support::recorded;
using test_support::shown_messages;

struct grammar_run {
  int status = -1;                   // what parse returned
  std::vector<std::string> actions;  // recorded model-building calls
  std::string err;                   // standard error
  std::string trace;                 // the trace stream's content
};

grammar_run run_grammar(const std::string& text, int debug = 0) {
  test_support::clear_recorded();
  test_support::clear_shown_messages();
  std::istringstream in(text);
  std::ostringstream echo;
  blifFlexLexer lexer(&in, &echo);
  class_blif_parser parser;
  parser.lexer = &lexer;
  parser.preparse_ok = 1;
  const std::string trace_path = test_support::make_temp_dir() + "/trace";
  std::fstream trace(trace_path, std::ios::out | std::ios::trunc);
  grammar_run run;
  testing::internal::CaptureStderr();
  run.status = parser.parse(trace, debug);
  run.err = testing::internal::GetCapturedStderr();
  trace.close();
  run.actions = recorded().actions;
  run.trace = test_support::read_file(trace_path);
  return run;
}

struct error_case {
  const char* label;
  std::string input;
  std::string message;
};

TEST(Grammar, SyntaxErrorMessages) {
  const std::string latch_names_end = ", expecting TOKEN_latch or TOKEN_names or TOKEN_end";
  const std::vector<error_case> cases = {
      {"empty file", "", "syntax error, unexpected $end, expecting TOKEN_model"},
      {"no model line", ".inputs a\n", "syntax error, unexpected TOKEN_inputs, expecting TOKEN_model"},
      {"model without a name", ".model\n.end\n", "syntax error, unexpected TOKEN_end, expecting TOKEN_ident"},
      {"inputs without a name", ".model m\n.inputs\n.end\n",
       "syntax error, unexpected TOKEN_end, expecting TOKEN_ident"},
      {"outputs without a name", ".model m\n.outputs\n.end\n",
       "syntax error, unexpected TOKEN_end, expecting TOKEN_ident"},
      {"names without a name", ".model m\n.names\n1\n.end\n",
       "syntax error, unexpected TOKEN_NL, expecting TOKEN_ident"},
      {"latch without names", ".model m\n.latch\n.end\n", "syntax error, unexpected TOKEN_end, expecting TOKEN_ident"},
      {"latch with one name", ".model m\n.latch a\n.end\n",
       "syntax error, unexpected TOKEN_end, expecting TOKEN_ident"},
      {"latch with an initial value of 2", ".model m\n.latch a b 2\n.end\n",
       "syntax error, unexpected TOKEN_end, expecting TOKEN_ZERO or TOKEN_ONE"},
      {"comment takes the end of the names line", ".model m\n.names a b # and\n11 1\n.end\n",
       "syntax error, unexpected TOKEN_ONE, expecting TOKEN_NL"},
      {"identifier in a cover row", ".model m\n.names a b\n1 x\n.end\n",
       "syntax error, unexpected TOKEN_ident, expecting TOKEN_NL"},
      {"outputs before inputs", ".model m\n.outputs b\n.inputs a\n.end\n",
       "syntax error, unexpected TOKEN_inputs" + latch_names_end},
      {"second inputs line", ".model m\n.inputs a\n.inputs b\n.end\n",
       "syntax error, unexpected TOKEN_inputs" + latch_names_end},
      {"inputs after a latch line", ".model m\n.latch a b 0\n.inputs c\n.end\n",
       "syntax error, unexpected TOKEN_inputs" + latch_names_end},
      {"blank line after the rows", ".model m\n.names a b\n1 1\n \n.end\n",
       "syntax error, unexpected TOKEN_NL" + latch_names_end},
      {"blank line after a names line without rows", ".model m\n.names a\n \n.end\n",
       "syntax error, unexpected TOKEN_NL" + latch_names_end},
      {"no end", ".model m\n.inputs a\n", "syntax error, unexpected $end" + latch_names_end},
      {"second model after end", ".model m\n.end\n.model n\n", "syntax error, unexpected TOKEN_model, expecting $end"},
      {"blank line after end", ".model m\n.end\n \n", "syntax error, unexpected TOKEN_NL, expecting $end"},
  };
  for (const error_case& c : cases) {
    SCOPED_TRACE(c.label);
    const grammar_run run = run_grammar(c.input);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message + "\n");
    ASSERT_EQ(shown_messages().size(), 1u);
    EXPECT_TRUE(shown_messages()[0].alert);
    EXPECT_EQ(shown_messages()[0].text, c.message);
  }
}

TEST(Grammar, ActionsRunInFileOrderUpToTheError) {
  struct action_case {
    const char* label;
    std::string input;
    int status;
    std::vector<std::string> actions;
  };
  const std::vector<action_case> cases = {
      {"minimal model", ".model m\n.inputs a\n.outputs b\n.names a b\n1 1\n.end\n", 0, {"cover a b: 11", "end"}},
      {"model and end only", ".model m\n.end", 0, {"end"}},
      {"rows keep their values and order; no row is an empty cover",
       ".model m\n.names a b c\n1- 1\n-0 0\n.names c\n.names a b c d\n011\n.end\n",
       0,
       {"cover a b c: 121|200", "cover c:", "cover a b c d: 011", "end"}},
      {"latch lines among covers",
       ".model m\n.latch n s 1\n.names s n\n0 1\n.latch n2 s2 0\n.end\n",
       0,
       {"latch n s 1", "cover s n: 01", "latch n2 s2 0", "end"}},
      {"long lists continued",
       ".model m\n.inputs a \\\n b\n.names a \\\n b c\n1\\\n1 1\n.end\n",
       0,
       {"cover a b c: 111", "end"}},
      {"blocks before an error are built",
       ".model m\n.names a\n1\n.latch x y 1\n.names b\n1 x\n.end\n",
       1,
       {"cover a: 1", "latch x y 1"}},
      {"the model is built before text after end", ".model m\n.end\n.end\n", 1, {"end"}},
  };
  for (const action_case& c : cases) {
    SCOPED_TRACE(c.label);
    const grammar_run run = run_grammar(c.input);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.actions, c.actions);
  }
}

TEST(Grammar, TraceOfEveryRule) {
  const grammar_run valid =
      run_grammar(".model m\n.inputs clk a\n.outputs o\n.latch n s 0\n.names a o\n1-\n0\n.latch n s 1\n.end\n", 1);
  EXPECT_EQ(valid.status, 0);
  EXPECT_EQ(valid.trace,
            "6 --> m\n"
            "19 --> nom circuit\n"
            "2 --> definition nom declaration\n"
            "6 --> clk\n"
            "5 --> creation liste ident\n"
            "6 --> a\n"
            "5,2 --> ajout ident liste\n"
            "3,2 --> definition liste inputs\n"
            "6 --> o\n"
            "5 --> creation liste ident\n"
            "4,2 --> definition liste output\n"
            "7 --> equation booleenne gen seule\n"
            "6 --> n\n"
            "12 --> def var suivante\n"
            "6 --> s\n"
            "13 --> def var actuelle\n"
            "14 --> valeur initiale 0\n"
            "9 --> def equation latch\n"
            "8 --> equation de latch\n"
            "7,2 --> ajout equation gen liste\n"
            "6 --> a\n"
            "5 --> creation liste ident\n"
            "6 --> o\n"
            "5,2 --> ajout ident liste\n"
            "11 --> def declaration bool\n"
            "18,2 --> operateur ``1 logique''\n"
            "17 -->  liste de var a 1 element\n"
            "18,3 --> indiferent detecte :\n"
            "17,2 -->  add var liste\n"
            "16 --> produit\n"
            "15 --> premier produit\n"
            "18 --> operateur ``0 logique''\n"
            "17 -->  liste de var a 1 element\n"
            "16 --> produit\n"
            "15,2 --> OR produit\n"
            "10 --> def equation bool\n"
            "8 --> equation boolenne\n"
            "7,2 --> ajout equation gen liste\n"
            "6 --> n\n"
            "12 --> def var suivante\n"
            "6 --> s\n"
            "13 --> def var actuelle\n"
            "14,2 --> valeur initiale 1\n"
            "9 --> def equation latch\n"
            "8 --> equation de latch\n"
            "7,2 --> ajout equation gen liste\n"
            "1 --> definition finale\n");
}

TEST(Grammar, TraceOfEmptyListsAndRowlessCovers) {
  const grammar_run run = run_grammar(".model m\n.names c\n.end\n", 1);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.trace,
            "6 --> m\n"
            "19 --> nom circuit\n"
            "2 --> definition nom declaration\n"
            "3 --> definition liste inputs vide\n"
            "4 --> definition liste output vide\n"
            "7 --> equation booleenne gen seule\n"
            "6 --> c\n"
            "5 --> creation liste ident\n"
            "11 --> def declaration bool\n"
            "10,2 --> def equation bool restreinte\n"
            "8 --> equation boolenne\n"
            "7,2 --> ajout equation gen liste\n"
            "1 --> definition finale\n");
}

TEST(Grammar, TraceOffWritesNothing) {
  const grammar_run run = run_grammar(".model m\n.inputs clk\n.end\n", 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.trace, "");
}

TEST(Grammar, TraceLineFormat) {
  struct trace_case {
    int number;
    int alternative;
    int debug;
    const char* expected;
  };
  const std::vector<trace_case> cases = {
      {6, 1, 1, "6 --> clk\n"}, {18, 3, 1, "18,3 --> clk\n"}, {6, 1, 0, ""}, {6, 1, 2, ""}};
  for (const trace_case& c : cases) {
    std::ostringstream out;
    blif_debuger_law(c.number, c.alternative, "clk", c.debug, out);
    EXPECT_EQ(out.str(), c.expected);
  }
}

TEST(GrammarDeathTest, FailedPreparseEndsBeforeAnyToken) {
  std::istringstream in(".model m\n.end\n");
  std::ostringstream echo;
  blifFlexLexer lexer(&in, &echo);
  class_blif_parser parser;
  parser.lexer = &lexer;
  std::fstream trace;
  EXPECT_RUN_ENDS(parser.parse(trace, 0), 1, "^$");
}

TEST(Grammar, ParsesTheParserItIsAskedTo) {
  // A second parser object does not take the grammar away from the first.
  std::istringstream in(".model m\n.end\n");
  std::ostringstream echo;
  blifFlexLexer lexer(&in, &echo);
  class_blif_parser first;
  first.lexer = &lexer;
  first.preparse_ok = 1;
  class_blif_parser second;
  EXPECT_EQ(pblif_parser, &second);
  std::fstream trace;
  test_support::clear_recorded();
  EXPECT_EQ(first.parse(trace, 0), 0);
  EXPECT_EQ(recorded().actions, std::vector<std::string>{"end"});
}

}  // namespace
