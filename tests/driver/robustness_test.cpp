// Whole runs of the built binary on generated inputs that are wide, long or
// deep: gates of many inputs, identifiers of many characters, long chains of
// equations. Each run must end with its designed status and write the
// transitions its circuit has; none may crash or run away. The full sizes,
// with the run times and memory, are in bench/robustness.sh.
#include "run_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

namespace {

using test_support::read_file;

// One .names of n inputs whose only row is all ones: an AND gate.
std::string gate(int n) {
  std::string inputs;
  for (int i = 0; i < n; ++i) inputs += " i" + std::to_string(i);
  return ".model gate\n.inputs" + inputs + "\n.outputs o\n.names" + inputs + " o\n" + std::string(n, '1') +
         " 1\n.end\n";
}

// The transitions of the gate in the readable listing. The inputs are
// ordered by name; the product of the inputs emits o, the complement (its
// literals from the last input down) emits nothing.
std::vector<std::string> gate_transitions(int n) {
  std::vector<std::string> names;
  for (int i = 0; i < n; ++i) names.push_back("i" + std::to_string(i));
  std::sort(names.begin(), names.end());
  std::string all;
  std::string none;
  for (const std::string& name : names) all += (all.empty() ? "" : ".") + name;
  for (auto name = names.rbegin(); name != names.rend(); ++name) none += (none.empty() ? "!" : "+!") + *name;
  return {"0 (1,1," + all + ",o)\n", "1 (1,1," + none + ",0)\n"};
}

// A buffer from input `name` to o, in a model named `model`.
std::string buffer(const std::string& model, const std::string& name) {
  return ".model " + model + "\n.inputs " + name + "\n.outputs o\n.names " + name + " o\n1 1\n.end\n";
}

// A chain of n buffers from input a to output o.
std::string chain(int n) {
  std::string text = ".model chain\n.inputs a\n.outputs o\n.names a n1\n1 1\n";
  for (int i = 1; i < n - 1; ++i) text += ".names n" + std::to_string(i) + " n" + std::to_string(i + 1) + "\n1 1\n";
  return text + ".names n" + std::to_string(n - 1) + " o\n1 1\n.end\n";
}

struct robustness_case {
  const char* label;
  std::string blif;                   // the whole input file
  std::vector<std::string> expected;  // texts the readable listing must hold
};

TEST(Robustness, WideLongAndDeepInputs) {
  const std::string long_identifier = "m" + std::string(99999, 'x');
  const std::string long_input = "i" + std::string(99999, 'y');
  const std::vector<robustness_case> cases = {
      {"gate of 24 inputs", gate(24), gate_transitions(24)},
      {"gate of 60 inputs", gate(60), gate_transitions(60)},
      {"gate of 5000 inputs", gate(5000), gate_transitions(5000)},
      {"model named by 100k characters", buffer(long_identifier, "a"), {"0 (1,1,a,o)\n", "1 (1,1,!a,0)\n"}},
      {"input named by 100k characters",
       buffer("long", long_input),
       {"0 (1,1," + long_input + ",o)\n", "1 (1,1,!" + long_input + ",0)\n"}},
      {"chain of 20000 equations", chain(20000), {"0 (1,1,a,o)\n", "1 (1,1,!a,0)\n"}},
  };
  for (const robustness_case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string dir = test_support::make_temp_dir();
    {
      std::ofstream out(dir + "/case.blif", std::ios::binary);
      out << c.blif;
    }
    const auto result = test_support::run_program(VORLISK_BINARY, {"case", "-doc", "-oc", "-tessel"}, dir);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.out.find("GENERATION TERMINATED ..."), std::string::npos);
    const std::string doc = read_file(dir + "/case.doc");
    for (const std::string& text : c.expected) EXPECT_NE(doc.find(text), std::string::npos) << text.substr(0, 80);
    EXPECT_FALSE(read_file(dir + "/case.oc").empty());
    EXPECT_FALSE(read_file(dir + "/case.tsl").empty());
  }
}

}  // namespace
