// The minimal machine (-minimize) through the built binary: its KISS2 file
// read back and run in lockstep with the circuit and with the unminimised
// machine, its states counted by a plain refinement over input vectors on
// the circuit itself, its naming rule, and the options around it.
#include "b_automaton.h"
#include "compact_support.h"
#include "front_end_run.h"
#include "full_blif.h"
#include "machine_check.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using compact_test::kiss_machine;
using compact_test::kiss_step;
using compact_test::read_kiss;
using compact_test::write_file;
using test_support::file_exists;
using test_support::read_file;
using test_support::run_program;

std::string fixture(const std::string& name) {
  return read_file(std::string(VORLISK_FIXTURE_DIR) + "/" + name + ".blif");
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The automaton of the circuit in `path`, read as "-full" reads it when
// `full` is set, else as the subset; sorted.
struct circuit_read {
  circuit_read(const std::string& path, bool full) {
    if (full) {
      std::ifstream input(path, std::ios::binary);
      std::ostringstream echo;
      testing::internal::CaptureStderr();
      read = read_full_blif(path, input, echo);
      testing::internal::GetCapturedStderr();
    } else {
      front = std::make_unique<test_support::front_end_run>(path);
      EXPECT_EQ(front->status, 0);
    }
  }
  b_automaton& automaton() {
    b_automaton& a = front ? *front->automaton() : *read->automaton;
    a.sort();
    return a;
  }
  std::unique_ptr<test_support::front_end_run> front;
  std::unique_ptr<circuit> read;
};

// Runs `-kiss` and `-kiss -minimize` on the circuit (with "-full" when
// `full` is set) and checks the minimal machine against the circuit and the
// unminimised machine. Returns the states before and after.
std::pair<long, long> check_minimal_machine(const std::string& blif, bool full = false) {
  const std::string dir = test_support::make_temp_dir();
  write_file(dir + "/m.blif", blif);
  std::vector<std::string> plain_args{"m", "-kiss"};
  if (full) plain_args.push_back("-full");
  const auto plain_run = run_program(VORLISK_BINARY, plain_args, dir);
  EXPECT_EQ(plain_run.exit_status, 0) << plain_run.err;
  const kiss_machine plain = read_kiss(read_file(dir + "/m.kiss2"));
  std::vector<std::string> minimal_args = plain_args;
  minimal_args.push_back("-minimize");
  const auto minimal_run = run_program(VORLISK_BINARY, minimal_args, dir);
  EXPECT_EQ(minimal_run.exit_status, 0) << minimal_run.err;
  const kiss_machine minimal = read_kiss(read_file(dir + "/m.kiss2"));

  // The two end lines, then the counts.
  EXPECT_TRUE(ends_with(minimal_run.out,
                        "EXPLORATION TERMINATED ...                 \nGENERATION TERMINATED ...\n"
                        "MINIMIZATION: " +
                            std::to_string(plain.declared_states) + " STATES -> " +
                            std::to_string(minimal.declared_states) + " STATES\n"))
      << minimal_run.out;
  EXPECT_EQ(minimal_run.err, plain_run.err);
  EXPECT_LE(minimal.declared_rows, plain.declared_rows);
  EXPECT_EQ(minimal.start, plain.start);

  circuit_read read(dir + "/m.blif", full);
  b_automaton& automaton = read.automaton();
  const test_support::machine_step circuit = compact_test::circuit_step(automaton, minimal.inputs, minimal.outputs);
  const std::string start = compact_test::circuit_start(automaton);
  const std::size_t nb_inputs = minimal.inputs.size();

  // The circuit's outputs for every input sequence tried; each circuit state
  // maps to one machine state, named after the first state of the compact
  // machine that maps to it.
  const test_support::lockstep_result run =
      test_support::run_in_lockstep(circuit, start, kiss_step(minimal), minimal.start, nb_inputs);
  EXPECT_EQ(run.fault, "");
  EXPECT_EQ(static_cast<long>(run.paired.size()), plain.declared_states);
  std::map<std::string, std::string> first_member;
  for (const kiss_machine::row& r : plain.rows) {
    const auto paired = run.paired.find(r.state);
    if (paired != run.paired.end()) first_member.emplace(paired->second, r.state);
  }
  EXPECT_EQ(static_cast<long>(first_member.size()), minimal.declared_states);
  for (const auto& [name, first] : first_member) EXPECT_EQ(name, first);
  // Equivalent to the unminimised machine.
  EXPECT_EQ(
      test_support::run_in_lockstep(kiss_step(plain), plain.start, kiss_step(minimal), minimal.start, nb_inputs).fault,
      "");
  // As many states as classes of the circuit's states, and no two of them
  // equivalent.
  if (nb_inputs <= 12) {
    EXPECT_EQ(test_support::classes_by_input_vectors(circuit, start, nb_inputs), minimal.declared_states);
    EXPECT_EQ(test_support::classes_by_input_vectors(kiss_step(minimal), minimal.start, nb_inputs),
              minimal.declared_states);
  }
  return {plain.declared_states, minimal.declared_states};
}

TEST(MinimalMachine, Circuits) {
  struct circuit_case {
    std::string path;
    long states;
    long minimal;
  };
  std::vector<circuit_case> cases = {
      {std::string(VORLISK_FIXTURE_DIR) + "/redundant_latch.blif", 4, 2},
      {std::string(VORLISK_FIXTURE_DIR) + "/toggle.blif", 2, 2},
      {std::string(VORLISK_FIXTURE_DIR) + "/shift3.blif", 8, 8},
      {std::string(VORLISK_FIXTURE_DIR) + "/no_latch.blif", 1, 1},
  };
  const std::string dir = VORLISK_CIRCUITS_DIR;
  if (dir.empty() && std::getenv("CI") != nullptr) FAIL() << "no circuit folder";
  if (!dir.empty()) {
    const std::vector<circuit_case> benchmarks = {
        {"iscas89/s27", 6, 5}, {"iscas89/s298", 218, 135}, {"mcnc/tbk", 32, 16}, {"mcnc/scf", 115, 94},
        {"mcnc/bbara", 10, 7}, {"mcnc/train11", 16, 9},    {"mcnc/lion9", 9, 5}, {"mcnc/ex1", 20, 18},
    };
    for (const circuit_case& c : benchmarks) {
      if (file_exists(dir + "/" + c.path + ".blif"))
        cases.push_back({dir + "/" + c.path + ".blif", c.states, c.minimal});
    }
  }
  for (const circuit_case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(check_minimal_machine(read_file(c.path)), std::make_pair(c.states, c.minimal));
  }
}

// Real files read with -full, as distributed or written by Yosys.
TEST(MinimalMachine, RealFilesReadWithFull) {
  struct real_case {
    const char* fixture;
    long states;
    long minimal;
  };
  const real_case cases[] = {{"s27", 6, 5}, {"bbara", 10, 7}, {"s298", 218, 135}, {"yosys_hier", 4, 4}};
  for (const real_case& c : cases) {
    SCOPED_TRACE(c.fixture);
    EXPECT_EQ(check_minimal_machine(read_file(std::string(VORLISK_FIXTURE_DIR) + "/full/" + c.fixture + ".blif"), true),
              std::make_pair(c.states, c.minimal));
  }
}

TEST(MinimalMachine, RandomCircuits) {
  std::mt19937 random(2028);
  for (int trial = 0; trial < 60; ++trial) {
    const std::string text = compact_test::random_circuit(random);
    SCOPED_TRACE(text);
    check_minimal_machine(text);
  }
}

TEST(MinimalMachine, FilesOfARedundantLatch) {
  const std::string dir = test_support::make_temp_dir();
  write_file(dir + "/r.blif", fixture("redundant_latch"));
  const auto result = run_program(VORLISK_BINARY, {"r", "-dot", "-minimize", "-kiss"}, dir);
  EXPECT_EQ(result.exit_status, 0);
  // Two states: 01 is named after 00, 11 after 10, which come first.
  EXPECT_EQ(read_file(dir + "/r.kiss2"),
            ".i 1\n.o 1\n.ilb e\n.ob o\n.p 4\n.s 2\n.r 00\n"
            "0 00 00 0\n"
            "1 00 10 0\n"
            "0 10 00 1\n"
            "1 10 10 1\n"
            ".e\n");
  EXPECT_EQ(read_file(dir + "/r.dot"),
            "digraph \"r\" {\n"
            "  rankdir=LR;\n"
            "  node [shape=circle];\n"
            "  s1 [label=\"1\\n00\", shape=doublecircle];\n"
            "  s2 [label=\"2\\n10\"];\n"
            "  s1 -> s1 [label=\"!e / 0\\l\"];\n"
            "  s1 -> s2 [label=\"e / 0\\l\"];\n"
            "  s2 -> s1 [label=\"!e / o\\l\"];\n"
            "  s2 -> s2 [label=\"e / o\\l\"];\n"
            "}\n");
  // Alone, the option only reports the counts.
  const std::string alone = test_support::make_temp_dir();
  write_file(alone + "/r.blif", fixture("redundant_latch"));
  const auto counted = run_program(VORLISK_BINARY, {"r", "-minimize"}, alone);
  EXPECT_EQ(counted.exit_status, 0);
  EXPECT_TRUE(ends_with(counted.out, "GENERATION TERMINATED ...\nMINIMIZATION: 4 STATES -> 2 STATES\n"));
  for (const char* file : {"r.kiss2", "r.dot", "r.doc", "r.oc", "r.tsl"}) {
    EXPECT_FALSE(file_exists(alone + "/" + file)) << file;
  }
  EXPECT_TRUE(file_exists(alone + "/r.log"));
}

TEST(MinimalMachine, OptionsThatWriteTheSameFiles) {
  struct same_files_case {
    std::string label;
    std::string fixture;
    std::vector<std::string> args;
    std::vector<std::string> same_as;
    std::vector<std::string> files;  // suffixes compared
  };
  const std::vector<same_files_case> cases = {
      {"-minimize anywhere among the options",
       "redundant_latch",
       {"-minimize", "-kiss", "-dot"},
       {"-kiss", "-dot", "-minimize"},
       {"kiss2", "dot"}},
      {"merged from the class-by-class machine",
       "redundant_latch",
       {"-doc", "-kiss", "-dot", "-minimize"},
       {"-kiss", "-dot", "-minimize"},
       {"kiss2", "dot"}},
      {"without -compact, the explicit machine as before",
       "redundant_latch",
       {"-doc", "-oc", "-tessel", "-minimize"},
       {"-doc", "-oc", "-tessel"},
       {"doc", "oc", "tsl"}},
      {"a minimal machine written unchanged",
       "toggle",
       {"-kiss", "-dot", "-minimize"},
       {"-kiss", "-dot"},
       {"kiss2", "dot"}},
      {"a minimal machine written unchanged with -compact",
       "shift3",
       {"-compact", "-doc", "-oc", "-tessel", "-minimize"},
       {"-compact", "-doc", "-oc", "-tessel"},
       {"doc", "oc", "tsl"}},
  };
  for (const same_files_case& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<std::string> dirs;
    std::vector<test_support::program_result> results;
    for (const auto* args : {&c.args, &c.same_as}) {
      dirs.push_back(test_support::make_temp_dir());
      write_file(dirs.back() + "/m.blif", fixture(c.fixture));
      std::vector<std::string> line{"m"};
      line.insert(line.end(), args->begin(), args->end());
      results.push_back(run_program(VORLISK_BINARY, line, dirs.back()));
      EXPECT_EQ(results.back().exit_status, 0);
    }
    for (const std::string& suffix : c.files) {
      ASSERT_TRUE(file_exists(dirs[0] + "/m." + suffix)) << suffix;
      EXPECT_EQ(read_file(dirs[0] + "/m." + suffix), read_file(dirs[1] + "/m." + suffix)) << suffix;
    }
  }
}

TEST(MinimalMachine, FailsWhereTheExplorationFails) {
  const std::string dir = test_support::make_temp_dir();
  write_file(dir + "/cycle.blif", fixture("cycle"));
  const auto plain = run_program(VORLISK_BINARY, {"cycle", "-kiss"}, dir);
  const auto minimal = run_program(VORLISK_BINARY, {"cycle", "-kiss", "-minimize"}, dir);
  EXPECT_EQ(minimal.exit_status, 1);
  EXPECT_EQ(minimal.out, plain.out);
  EXPECT_EQ(minimal.err, plain.err);
  EXPECT_FALSE(file_exists(dir + "/cycle.kiss2"));
}

}  // namespace
