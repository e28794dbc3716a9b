// The reader of state tables: small tables read and written back, their
// states numbered breadth first from the reset state, overlaps merged or
// reported as nondeterminism, unspecified transitions reported with their
// lines, and every refusal with its message and line.
#include "kiss_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kiss_test::kiss_text;
using kiss_test::read_text;
using kiss_test::refusal_of;

struct written_case {
  const char* label;
  const char* text;
  const char* written;  // the KISS2 file the compact writer makes of it
  bool deterministic;
  bool complete;
};

const written_case written_cases[] = {
    {"a toggle, names from .ilb and .ob, rows merged by successor and outputs",
     ".i 1\n.o 1\n.ilb e\n.ob q\n.p 4\n.s 2\n.r a\n0 a a 0\n1 a b 0\n0 b b 1\n1 b a 1\n.e\n",
     ".i 1\n.o 1\n.ilb e\n.ob q\n.p 4\n.s 2\n.r a\n0 a a 0\n1 a b 0\n1 b a 1\n0 b b 1\n.e\n", true, true},
    {"default names, the reset state from .r, unreachable state left out, comments and blank lines",
     "# a comment\n.i 2\n.o 1\n.r s1\n\n-- s0 s0 1\n0- s1 s2 0 # to s2\n1- s1 s1 1\n-- s2 s1 0\n.end\n",
     ".i 2\n.o 1\n.ilb i0 i1\n.ob o0\n.p 3\n.s 2\n.r s1\n1- s1 s1 1\n0- s1 s2 0\n-- s2 s1 0\n.e\n", true, true},
    {"overlapping rows that agree: where one leaves an output free, the other gives it",
     ".i 2\n.o 2\n1- a a 1-\n-1 a a -0\n00 a b 00\n-- b b 11\n",
     ".i 2\n.o 2\n.ilb i0 i1\n.ob o0 o1\n.p 5\n.s 2\n.r a\n01 a a -0\n10 a a 1-\n11 a a 10\n00 a b 00\n-- b b 11\n.e\n",
     true, false},
    {"a state of `*`: its rows are rows of every state", ".i 1\n.o 1\n0 * a 0\n1 a b 1\n1 b a 0\n",
     ".i 1\n.o 1\n.ilb i0\n.ob o0\n.p 3\n.s 2\n.r a\n0 a a 0\n1 a b 1\n- b a 0\n.e\n", true, true},
    {"unspecified outputs and an unspecified successor", ".i 1\n.o 2\n0 a a 1-\n1 a * 01\n- b a 00\n",
     ".i 1\n.o 2\n.ilb i0\n.ob o0 o1\n.p 2\n.s 1\n.r a\n1 a * 01\n0 a a 1-\n.e\n", true, false},
    {"no inputs, no outputs", ".i 0\n.o 0\na b\nb a\n", ".i 0\n.o 0\n.ilb\n.ob\n.p 2\n.s 2\n.r a\na b\nb a\n.e\n", true,
     true},
};

TEST(KissRead, TablesAreReadAndWrittenBack) {
  for (const written_case& c : written_cases) {
    SCOPED_TRACE(c.label);
    const auto machine = read_text(c.text);
    EXPECT_EQ(machine->table.deterministic, c.deterministic);
    EXPECT_EQ(machine->table.complete, c.complete);
    EXPECT_EQ(kiss_text(machine->table), c.written);
  }
}

TEST(KissRead, WrittenBackIsReadToTheSameFile) {
  for (const written_case& c : written_cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(kiss_text(read_text(c.written)->table), c.written);
  }
}

struct reported_case {
  const char* label;
  const char* text;
  std::vector<std::string> lines;  // on standard error
  bool deterministic;
};

const reported_case reported_cases[] = {
    {"two successors under one input, then a third row against the second",
     ".i 2\n.o 1\n1- a a 0\n-1 a b 0\n0- a a 0\n",
     {"t.kiss2:4: nondeterministic: in state a this row overlaps the row of line 3 with another successor, under the "
      "inputs 11",
      "t.kiss2:5: nondeterministic: in state a this row overlaps the row of line 4 with another successor, under the "
      "inputs 01",
      "t.kiss2:4: unspecified: state b has no transition under the inputs --"},
     false},
    {"other outputs under one input",
     ".i 1\n.o 2\n- a a 10\n1 a a 11\n",
     {"t.kiss2:4: nondeterministic: in state a this row overlaps the row of line 3 with other outputs, under the "
      "inputs 1"},
     false},
    {"a gap in a state's rows, given by its first row; a state without rows, where it is named",
     ".i 2\n.o 1\n00 a b 0\n11 a a 1\n-- b c 0\n",
     {"t.kiss2:3: unspecified: state a has no transition under the inputs 01 10",
      "t.kiss2:5: unspecified: state c has no transition under the inputs --"},
     true},
    {"counts that disagree with the rows are said, not refused",
     ".i 1\n.o 1\n.p 3\n.s 2\n- a a 0\n",
     {"t.kiss2:3: .p says 3 rows, the table has 1", "t.kiss2:4: .s says 2 states, the table has 1"},
     true},
};

TEST(KissRead, NondeterminismAndGapsAreReportedWithTheirLines) {
  for (const reported_case& c : reported_cases) {
    SCOPED_TRACE(c.label);
    std::string err;
    const auto machine = read_text(c.text, &err);
    std::string expected;
    for (const std::string& line : c.lines) expected += line + "\n";
    EXPECT_EQ(err, expected);
    EXPECT_EQ(machine->table.deterministic, c.deterministic);
  }
}

struct refused_case {
  const char* text;
  const char* message;
};

const refused_case refused_cases[] = {
    {"- a a 0\n", "t.kiss2:1: a row before .i and .o"},
    {".i 1\n.o 1\n.i 2\n", "t.kiss2:3: .i is given twice"},
    {".i x\n", "t.kiss2:1: .i needs a whole number, not \"x\""},
    {".i\n", "t.kiss2:1: .i needs one number"},
    {".i 2\n.o 1\n.ilb a\n", "t.kiss2:3: .ilb names 1 signals, .i says 2"},
    {".ilb a\n", "t.kiss2:1: .ilb before .i"},
    {".i 2\n.o 1\n.ilb a a\n", "t.kiss2:3: the name \"a\" is given twice"},
    {".i 1\n.o 1\n.ilb a\n.ob a\n", "t.kiss2:4: the name \"a\" is given twice"},
    {".i 1\n.o 1\n.ilb o0\n- a a 0\n", "t.kiss2:1: the output \"o0\" is named like an input"},
    {".i 2\n.o 1\n1 a a 0\n", "t.kiss2:3: the input cube \"1\" has 1 characters, the table has 2 input cubes"},
    {".i 1\n.o 1\n2 a a 0\n", "t.kiss2:3: the input cube \"2\" holds '2': only 0, 1 and - are allowed"},
    {".i 1\n.o 2\n1 a a 0x\n", "t.kiss2:3: the output \"0x\" holds 'x': only 0, 1 and - are allowed"},
    {".i 1\n.o 1\n1 a a\n",
     "t.kiss2:3: a row of 3 words, the table's rows have 4 (input cube, present state, next state, outputs)"},
    {".i 1\n.o 1\n.r *\n", "t.kiss2:3: .r needs a state, not *"},
    {".i 1\n.o 1\n.type fr\n",
     "t.kiss2:3: unknown directive .type: a state table has .i .o .p .s .r .ilb .ob, rows and .e"},
    {".i 1\n.o 1\n- a a 0\n.e\n- a a 1\n", "t.kiss2:5: \"-\" after .e: only comments may follow the end"},
    {".i 1\n.o 1\n.e x\n", "t.kiss2:3: .e takes nothing after it"},
    {".i 1\n.o 1\n", "t.kiss2:2: the table has no state"},
    {".o 1\n", "t.kiss2:1: no .i: this is no state table"},
    {"", "t.kiss2: no .i: this is no state table"},
    {".i 1\n.o 1\n.ilb caf\xC3\xA9\n- a a 0\n.e\n.x\n", "t.kiss2:6: \".x\" after .e: only comments may follow the end"},
};

TEST(KissRead, RefusalsNameTheirLine) {
  for (const refused_case& c : refused_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(refusal_of(c.text), c.message);
  }
}

TEST(KissRead, NamesThatAreNoIdentifiersAreEscapedAndWrittenBack) {
  const auto machine = read_text(".i 1\n.o 1\n.ilb v.1\n.ob [q]\n0 s0 s0 0\n1 s0 s0 1\n");
  bddpp_manager& m = *machine->table.manager;
  EXPECT_EQ(m.Name_var_by_index(machine->table.input_vars[0]), "v$2E1");
  EXPECT_EQ(m.Name_var_by_index(machine->table.output_vars[0]), "$5Bq$5D");
  EXPECT_NE(kiss_text(machine->table).find(".ilb v.1\n.ob [q]\n"), std::string::npos);
}

}  // namespace
