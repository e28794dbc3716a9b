// The pre-parse: the names it collects by role, the clash checks and their
// alerts, and the trace after `.end`. The declaration itself is recorded.
#include "blif_test_files.h"
#include "fake_formspp.h"
#include "parse_blif.h"
#include "recording_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using test_support::recorded;
using test_support::recorded_declaration;
using test_support::shown_messages;

struct preparse_run {
  int result = -1;
  int preparse_ok = -1;
  std::string err;
  std::vector<std::string> alerts;
  std::vector<recorded_declaration> declarations;
};

preparse_run run_preparse_on(const std::string& path) {
  test_support::clear_recorded();
  test_support::clear_shown_messages();
  class_blif_parser parser;
  preparse_run run;
  testing::internal::CaptureStderr();
  run.result = parser.preparse(path.c_str());
  run.err = testing::internal::GetCapturedStderr();
  run.preparse_ok = parser.preparse_ok;
  for (const auto& message : shown_messages()) {
    EXPECT_TRUE(message.alert);
    run.alerts.push_back(message.text);
  }
  run.declarations = recorded().declarations;
  return run;
}

preparse_run run_preparse(const std::string& text) { return run_preparse_on(test_support::write_blif(text)); }

std::string io_clash(const std::string& name) {
  return "PARSING ERROR: sets of inputs and outputs are not exclusive !\n --> Found Signal: \"" + name + "\"";
}

std::string latch_clash(const std::string& name) {
  return "PARSING ERROR: sets of inputs-outputs and latch next variables are not exclusive !\n"
         " --> Found Signal: \"" +
         name + "\"";
}

TEST(Preparse, ClashAlerts) {
  struct clash_case {
    const char* label;
    std::string input;
    std::vector<std::string> alerts;
  };
  const std::vector<clash_case> cases = {
      {"an input that is an output", ".model m\n.inputs a b\n.outputs b\n.end\n", {io_clash("b")}},
      {"two clashes in ascending order", ".model m\n.inputs a c\n.outputs c a\n.end\n", {io_clash("a"), io_clash("c")}},
      {"a latch input that is an input", ".model m\n.inputs x\n.outputs o\n.latch x y 0\n.end\n", {latch_clash("x")}},
      {"latch inputs in file order, a repeated one twice",
       ".model m\n.inputs x\n.outputs o\n.latch o s 0\n.latch x t 0\n.latch o u 1\n.end\n",
       {latch_clash("o"), latch_clash("x"), latch_clash("o")}},
      {"the first kind hides the second", ".model m\n.inputs a x\n.outputs a\n.latch x y 0\n.end\n", {io_clash("a")}},
  };
  for (const clash_case& c : cases) {
    SCOPED_TRACE(c.label);
    const preparse_run run = run_preparse(c.input);
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.preparse_ok, 0);
    EXPECT_EQ(run.alerts, c.alerts);
    std::string err = "preparsing file ...\n";  // the line feed after `.end`
    for (const std::string& alert : c.alerts) err += alert + "\n";
    EXPECT_EQ(run.err, err);
    EXPECT_TRUE(run.declarations.empty()) << "no declaration after a clash";
  }
}

TEST(Preparse, NamesByRole) {
  struct role_case {
    const char* label;
    std::string input;
    recorded_declaration expected;
  };
  const std::vector<role_case> cases = {
      {"a chain of latches",
       ".model m\n.inputs i\n.latch a b 0\n.latch b c 1\n.names i c a\n11 1\n.end\n",
       {{"b", "c"}, {"a", "b"}, {"i"}, {}, {}}},
      {"a latch output that is also an output",
       ".model m\n.inputs i\n.outputs s\n.latch n s 1\n.names i s n\n11 1\n.end\n",
       {{"s"}, {"n"}, {"i"}, {"s"}, {}}},
      {"cover values are not locals",
       ".model m\n.inputs x\n.names x y z\n1- 1\n01 1\n.end\n",
       {{}, {}, {"x"}, {}, {"y", "z"}}},
      {"names declared as latches later are not locals",
       ".model m\n.names s t\n1 1\n.names t n\n1 1\n.latch n s 0\n.end\n",
       {{"s"}, {"n"}, {}, {}, {"t"}}},
      {"comments, continuations and words glued to a comment",
       "# lead\n.model m # name\n.inputs a # inputs of the model\n.outputs b#c \\\n d\n.end\n",
       {{}, {}, {"a"}, {"b", "d"}, {}}},
      {"continuation inside a latch line", ".model m\n.latch a \\\n b \\\n 0 x\n.end\n", {{"b"}, {"a"}, {}, {}, {"x"}}},
      {"words before the model and the model name",
       "x y\n.inputs z\n.model name\n.inputs a\n.end\n",
       {{}, {}, {"a"}, {}, {}}},
      {"sets in byte order",
       ".model m\n.inputs b ab a \xc3\xa9 B\n.end\n",
       {{}, {}, {"B", "a", "ab", "b", "\xc3\xa9"}, {}, {}}},
      {"a latch line cut short by the end of the file", ".model m\n.inputs i\n.latch i", {{}, {}, {"i"}, {}, {}}},
      {"no model at all", "", {{}, {}, {}, {}, {}}},
  };
  for (const role_case& c : cases) {
    SCOPED_TRACE(c.label);
    const preparse_run run = run_preparse(c.input);
    EXPECT_EQ(run.preparse_ok, 1);
    EXPECT_TRUE(run.alerts.empty());
    ASSERT_EQ(run.declarations.size(), 1u);
    const recorded_declaration& got = run.declarations[0];
    EXPECT_EQ(got.state_names, c.expected.state_names);
    EXPECT_EQ(got.next_state_names, c.expected.next_state_names);
    EXPECT_EQ(got.inputs, c.expected.inputs);
    EXPECT_EQ(got.outputs, c.expected.outputs);
    EXPECT_EQ(got.locals, c.expected.locals);
  }
}

TEST(Preparse, TraceAfterEnd) {
  struct trace_case {
    const char* label;
    std::string input;
    int lines;
  };
  const std::vector<trace_case> cases = {
      {"end is the last thing in the file", ".model m\n.end", 0},
      {"a line feed after end", ".model m\n.end\n", 1},
      {"a comment after end", ".model m\n.end\n# done\n", 1},
      {"a word after end, then a line feed", ".model m\n.end\nx\n", 2},
      {"two words after end, the last one closing the file", ".model m\n.end\nx y", 2},
  };
  for (const trace_case& c : cases) {
    SCOPED_TRACE(c.label);
    const preparse_run run = run_preparse(c.input);
    std::string err;
    for (int k = 0; k < c.lines; ++k) err += "preparsing file ...\n";
    EXPECT_EQ(run.err, err);
  }
}

TEST(Preparse, FileThatCannotBeOpened) {
  const preparse_run run = run_preparse_on(test_support::make_temp_dir() + "/missing.blif");
  EXPECT_EQ(run.result, 1);
  EXPECT_EQ(run.preparse_ok, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.alerts.empty());
  EXPECT_TRUE(run.declarations.empty());
}

TEST(Preparse, DirectoryGivenAsFile) {
  const preparse_run run = run_preparse_on(test_support::make_temp_dir());
  EXPECT_EQ(run.result, 1);
  EXPECT_TRUE(run.alerts.empty());
}

}  // namespace
