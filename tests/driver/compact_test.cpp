// The compact machine: its files read back and simulated against the
// circuit, its transitions compared with the class-by-class machine merged
// by (source, successor, outputs), and the layout of its two files.
#include "FSM.h"
#include "FSM_compact.h"
#include "bddpp_names.h"
#include "b_automaton.h"
#include "b_automaton_classes.h"
#include "b_automaton_compact.h"
#include "compact_support.h"
#include "diagnostics.h"
#include "explore.h"
#include "front_end_run.h"
#include "full_blif.h"
#include "machine_stream.h"
#include "run_program.h"
#include "vorlisk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using compact_test::circuit_start;
using compact_test::circuit_step;
using compact_test::kiss_machine;
using compact_test::kiss_step;
using compact_test::random_circuit;
using compact_test::read_kiss;
using compact_test::write_file;
using test_support::file_exists;
using test_support::read_file;
using test_support::run_program;

// The class-by-class machine as the exploration hands it down: by state
// number - 1, the state's value and its transitions (successor, actions,
// condition).
struct collected_machine : machine_sink {
  struct transition_of {
    int target;
    bdd actions;
    bdd condition;
  };
  explicit collected_machine(bddpp_manager& m) : manager(m) {}
  void state_begins(int, const state_value& value) override {
    values.push_back(value);
    transitions.emplace_back();
  }
  void transition(int target, const reaction& r) override {
    transitions.back().push_back({target, r.actions, condition_of(manager, r)});
  }
  void state_ends() override {}
  void exploration_ends() override {}

  bddpp_manager& manager;
  std::vector<state_value> values;
  std::vector<std::vector<transition_of>> transitions;
};

// The reactions a producer hands over, with their conditions built.
struct collected_reactions : reaction_sink {
  explicit collected_reactions(bddpp_manager& m) : manager(m) {}
  void take(const reaction& r) override {
    taken.push_back(r);
    taken.back().condition = condition_of(manager, r);
    taken.back().literals = nullptr;
    taken.back().factors.clear();
  }
  bddpp_manager& manager;
  std::vector<reaction> taken;
};

std::string circuits_dir() { return VORLISK_CIRCUITS_DIR; }

// Simulates the KISS2 machine and the circuit in lockstep from the start
// state, on every input vector (up to 12 inputs) or on random vectors: at
// each reached state exactly one reaction of the file applies to each vector,
// and it is the circuit's, its successor of the same name. Returns the number
// of states reached.
long simulate_in_lockstep(const kiss_machine& kiss, b_automaton& automaton) {
  const test_support::lockstep_result run =
      test_support::run_in_lockstep(circuit_step(automaton, kiss.inputs, kiss.outputs), circuit_start(automaton),
                                    kiss_step(kiss), kiss.start, kiss.inputs.size());
  EXPECT_EQ(run.fault, "");
  for (const auto& [circuit_state, machine_state] : run.paired) EXPECT_EQ(machine_state, circuit_state);
  return static_cast<long>(run.paired.size());
}

// Number of states of the class-by-class machine of a circuit.
long designed_states(const std::string& blif) {
  test_support::front_end_run run(blif);
  EXPECT_EQ(run.status, 0);
  b_automaton& automaton = *run.automaton();
  automaton.sort();
  class_reactions classes(automaton);
  collected_machine machine(*automaton.manager_associe());
  EXPECT_TRUE(vorlisk::explore(automaton, classes, machine));
  return static_cast<long>(machine.values.size());
}

struct circuit_case {
  std::string label;
  std::string path;  // the .blif file
};

std::vector<circuit_case> lockstep_circuits() {
  std::vector<circuit_case> cases;
  // free_signal, free_latch, self_loop, undriven_next: signals no equation
  // determines are inputs of the machine, in the KISS2 file too;
  // latch_defined: latch outputs that equations define.
  for (const char* fixture : {"toggle", "shift3", "latch_output", "no_latch", "only_true", "bug_2", "interleaved",
                              "free_signal", "free_latch", "self_loop", "undriven_next", "latch_defined"}) {
    cases.push_back({fixture, std::string(VORLISK_FIXTURE_DIR) + "/" + fixture + ".blif"});
  }
  const std::string dir = circuits_dir();
  if (!dir.empty()) {
    for (const char* name : {"iscas89/s27", "iscas89/s208", "iscas89/s298", "iscas89/s386", "mcnc/dk14", "mcnc/bbara",
                             "mcnc/lion9", "mcnc/s8", "mcnc/tav"}) {
      const std::string path = dir + "/" + name + ".blif";
      if (file_exists(path)) cases.push_back({name, path});
    }
  }
  return cases;
}

TEST(CompactMachine, KissFileSimulatesTheCircuit) {
  if (circuits_dir().empty() && std::getenv("CI") != nullptr) FAIL() << "no circuit folder";
  for (const circuit_case& c : lockstep_circuits()) {
    SCOPED_TRACE(c.label);
    const std::string dir = test_support::make_temp_dir();
    write_file(dir + "/m.blif", read_file(c.path));
    // Explored compact: only the compact files are asked for.
    const auto compact = run_program(VORLISK_BINARY, {"m", "-kiss", "-dot"}, dir);
    ASSERT_EQ(compact.exit_status, 0) << compact.err;
    const std::string kiss_text = read_file(dir + "/m.kiss2");
    const std::string dot_text = read_file(dir + "/m.dot");
    // Merged from the class-by-class machine: the same two files.
    const auto merged = run_program(VORLISK_BINARY, {"m", "-doc", "-kiss", "-dot"}, dir);
    ASSERT_EQ(merged.exit_status, 0);
    EXPECT_EQ(read_file(dir + "/m.kiss2"), kiss_text);
    EXPECT_EQ(read_file(dir + "/m.dot"), dot_text);
    // And explored compact again, with the formats of the explicit machine.
    const auto both = run_program(VORLISK_BINARY, {"m", "-compact", "-oc", "-dot", "-kiss"}, dir);
    ASSERT_EQ(both.exit_status, 0);
    EXPECT_EQ(read_file(dir + "/m.kiss2"), kiss_text);
    EXPECT_EQ(read_file(dir + "/m.dot"), dot_text);

    const kiss_machine kiss = read_kiss(kiss_text);
    test_support::front_end_run run(dir + "/m.blif");
    ASSERT_EQ(run.status, 0);
    run.automaton()->sort();
    const long reached = simulate_in_lockstep(kiss, *run.automaton());
    EXPECT_EQ(reached, kiss.declared_states);
    EXPECT_EQ(reached, designed_states(dir + "/m.blif"));
  }
}

// Real files read with -full, as distributed or written by Yosys
// (tests/fixtures/full/README.md), and their numbers of reachable states.
TEST(CompactMachine, FullKissFilesOfRealFilesSimulateTheCircuit) {
  struct real_case {
    const char* fixture;
    long states;
  };
  const real_case cases[] = {{"s27", 6},   {"s298", 218},     {"s1488", 48},    {"bbara", 10},
                             {"dk16", 27}, {"yosys_hier", 4}, {"counter", 8},   {"lights", 4},
                             {"shift", 8}, {"chain_hier", 8}, {"chain_flat", 8}};
  for (const real_case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string dir = test_support::make_temp_dir();
    write_file(dir + "/m.blif", read_file(std::string(VORLISK_FIXTURE_DIR) + "/full/" + c.fixture + ".blif"));
    const auto result = run_program(VORLISK_BINARY, {"m", "-full", "-kiss"}, dir);
    ASSERT_EQ(result.exit_status, 0) << result.err;
    const kiss_machine kiss = read_kiss(read_file(dir + "/m.kiss2"));
    EXPECT_EQ(kiss.declared_states, c.states);

    std::ifstream input(dir + "/m.blif", std::ios::binary);
    std::ostringstream echo;
    testing::internal::CaptureStderr();
    const std::unique_ptr<circuit> read = read_full_blif(dir + "/m.blif", input, echo);
    testing::internal::GetCapturedStderr();
    read->automaton->sort();
    EXPECT_EQ(simulate_in_lockstep(kiss, *read->automaton), c.states);
  }
}

TEST(CompactMachine, EqualsTheMachineMergedBySuccessorAndOutputs) {
  std::mt19937 random(2026);
  int composed_by_state = 0;
  for (int trial = 0; trial < 150; ++trial) {
    const std::string text = random_circuit(random);
    SCOPED_TRACE(text);
    const std::string dir = test_support::make_temp_dir();
    write_file(dir + "/r.blif", text);
    test_support::front_end_run run(dir + "/r.blif");
    ASSERT_EQ(run.status, 0);
    b_automaton& automaton = *run.automaton();
    bddpp_manager* manager = automaton.manager_associe();
    automaton.sort();
    class_reactions classes(automaton);
    collected_machine machine(*manager);
    ASSERT_TRUE(vorlisk::explore(automaton, classes, machine));
    ASSERT_TRUE(compact_reactions::applies_to(automaton));
    // The walk with the equations composed under each state (made first,
    // while the functions of the latches are not in the store), the
    // partitions made whole and kept, and the walk.
    compact_reactions by_state(automaton, 0);
    by_state.walk_above(0);
    if (by_state.by_state()) ++composed_by_state;
    compact_reactions kept(automaton);
    compact_reactions walked(automaton);
    walked.walk_above(0);
    std::vector<long> columns;  // the output variables by column
    for (int i = 0; i < automaton.nb_outputs(); ++i)
      columns.push_back(manager->Index_var_by_name(automaton.nom_output(i)));

    for (std::size_t s = 0; s < machine.values.size(); ++s) {
      const std::string values = machine.values[s].text();
      // The class-by-class transitions of the state, merged.
      std::map<std::pair<std::string, bdd_node*>, bdd> merged;
      for (const collected_machine::transition_of& t : machine.transitions[s]) {
        const std::string target = machine.values[static_cast<std::size_t>(t.target - 1)].text();
        const auto key = std::make_pair(target, t.actions.node());
        const auto found = merged.find(key);
        if (found == merged.end()) {
          merged.emplace(key, t.condition);
        } else {
          found->second = manager->Bdd_or(found->second, t.condition);
        }
      }
      for (compact_reactions* reactions : {&kept, &walked, &by_state}) {
        SCOPED_TRACE(reactions == &kept ? "kept partitions" : reactions == &walked ? "walked" : "by state");
        collected_reactions found(*manager);
        ASSERT_TRUE(reactions->reactions_of(machine.values[s], found));
        ASSERT_EQ(found.taken.size(), merged.size()) << "state " << values;
        for (std::size_t k = 0; k < found.taken.size(); ++k) {
          const reaction& r = found.taken[k];
          // Strictly in the compact machine's order: by successor name, then outputs.
          if (k > 0) {
            const reaction& before = found.taken[k - 1];
            EXPECT_TRUE(compact_precedes(before.next.name(), emitted_columns(*manager, columns, before.actions),
                                         r.next.name(), emitted_columns(*manager, columns, r.actions)))
                << "state " << values << " reaction " << k;
          }
          const auto same = merged.find({r.next.text(), r.actions.node()});
          ASSERT_NE(same, merged.end()) << "state " << values << " to " << r.next.text();
          EXPECT_EQ(same->second, r.condition) << "state " << values << " to " << r.next.text();
        }
      }
    }
  }
  EXPECT_GT(composed_by_state, 50);
}

// Every state of a shift register of 11 latches is reachable: 2048 states,
// each numbered once and read back with its own value, past the growths of
// the table that finds them again.
TEST(CompactMachine, NumbersEveryStateOnceByItsValue) {
  constexpr int n = 11;
  std::string blif =
      ".model shift\n.inputs a\n.outputs o\n.names q" + std::to_string(n - 1) + " o\n1 1\n.names a d\n1 1\n";
  for (int k = 0; k < n; ++k) {
    blif += ".latch " + (k == 0 ? std::string("d") : "q" + std::to_string(k - 1)) + " q" + std::to_string(k) + " 0\n";
  }
  blif += ".end\n";
  const std::string dir = test_support::make_temp_dir();
  write_file(dir + "/s.blif", blif);
  test_support::front_end_run run(dir + "/s.blif");
  ASSERT_EQ(run.status, 0);
  b_automaton& automaton = *run.automaton();
  automaton.sort();
  ASSERT_TRUE(compact_reactions::applies_to(automaton));
  compact_reactions reactions(automaton);
  collected_machine machine(*automaton.manager_associe());
  ASSERT_TRUE(vorlisk::explore(automaton, reactions, machine));
  ASSERT_EQ(machine.values.size(), std::size_t{1} << n);
  std::set<std::string> distinct;
  for (std::size_t s = 0; s < machine.values.size(); ++s) {
    const std::string value = machine.values[s].text();
    EXPECT_TRUE(distinct.insert(value).second) << value;
    ASSERT_EQ(machine.transitions[s].size(), 2u) << value;
    std::set<std::string> targets;
    for (const collected_machine::transition_of& t : machine.transitions[s]) {
      const std::string target = machine.values[static_cast<std::size_t>(t.target - 1)].text();
      EXPECT_EQ(target.substr(1), value.substr(0, n - 1)) << value;
      targets.insert(target.substr(0, 1));
    }
    EXPECT_EQ(targets, (std::set<std::string>{"0", "1"})) << value;
  }
}

// Reactions over inputs that the latch and each output read apart: every
// condition is kept as one factor per function, with or without the product.
TEST(CompactMachine, ConditionsOfDisjointInputsComeAsTheirFactors) {
  const std::string dir = test_support::make_temp_dir();
  write_file(dir + "/f.blif",
             ".model f\n.inputs a b c d e\n.outputs o p\n.latch n q 0\n.names e n\n1 1\n"
             ".names a b o\n10 1\n01 1\n.names c d p\n11 1\n00 1\n.end\n");
  test_support::front_end_run run(dir + "/f.blif");
  ASSERT_EQ(run.status, 0);
  b_automaton& automaton = *run.automaton();
  bddpp_manager* manager = automaton.manager_associe();
  automaton.sort();
  ASSERT_TRUE(compact_reactions::applies_to(automaton));
  struct kept_reactions : reaction_sink {
    void take(const reaction& r) override { taken.push_back(r); }
    std::vector<reaction> taken;
  };
  for (const bool conditions : {true, false}) {
    for (const std::size_t walk_above : {16, 0}) {
      SCOPED_TRACE(std::string(conditions ? "with conditions" : "factors only") + (walk_above == 0 ? ", walked" : ""));
      compact_reactions reactions(automaton);
      reactions.build_conditions(conditions);
      reactions.walk_above(walk_above);
      kept_reactions found;
      ASSERT_TRUE(reactions.reactions_of(automaton.initial_state(), found));
      ASSERT_EQ(found.taken.size(), 8u);
      bdd all = manager->Bdd_zero();
      for (const reaction& r : found.taken) {
        ASSERT_EQ(r.factors.size(), 3u);
        std::set<long> read;
        bdd product = manager->Bdd_one();
        for (const bdd& g : r.factors) {
          for (const long id : bdd_support_ids(g)) EXPECT_TRUE(read.insert(id).second);
          product = manager->Bdd_and(product, g);
        }
        EXPECT_EQ(read.size(), 5u);
        if (conditions) {
          EXPECT_EQ(r.condition, product);
        } else {
          EXPECT_EQ(r.condition.node(), nullptr);
        }
        EXPECT_EQ(manager->Bdd_and(all, product), manager->Bdd_zero());
        all = manager->Bdd_or(all, product);
      }
      EXPECT_EQ(all, manager->Bdd_one());
    }
  }
}

// A `.names` of 20,000 inputs and two rows, the shape of a fuzzed file,
// feeding an output, or a latch whose value the output shows (its rows then
// read the latch too). Over each state, the class-by-class machine, the
// compact reactions and the KISS2 file of the built binary (read both ways)
// partition the inputs by the cover: its rows' sum, under the state, leads
// to latch value 1 or emits the output, and its complement does not. Dense
// rows hold thousands of literals; sparse ones a few, so that the KISS2
// rows of the complement, as wide as the inputs, stay few.
TEST(CompactMachine, WideCoversOfTwoRows) {
  constexpr int n = 20000;
  struct variant {
    const char* label;
    bool latch;
    int literals;  // per row; 0 for a random value in every column
  };
  const variant variants[] = {{"dense rows to an output", false, 0},
                              {"dense rows to a latch", true, 0},
                              {"sparse rows to an output", false, 40},
                              {"sparse rows to a latch", true, 40}};
  std::mt19937 random(17);
  for (const variant& v : variants) {
    SCOPED_TRACE(v.label);
    const int columns = v.latch ? n + 1 : n;  // the latch output q is the last column
    std::vector<std::string> rows(2);
    for (std::string& row : rows) {
      row.assign(static_cast<std::size_t>(columns), '-');
      if (v.literals == 0) {
        for (char& value : row) value = "01-"[random() % 3];
      } else {
        for (int k = 0; k < v.literals; ++k) row[random() % static_cast<unsigned>(columns)] = "01"[random() % 2];
      }
    }
    std::string names;
    for (int i = 0; i < n; ++i) names += " a" + std::to_string(i);
    std::string text = ".model w\n.inputs" + names + "\n.outputs o\n";
    text += v.latch ? ".latch n q 0\n.names" + names + " q n\n" : ".names" + names + " o\n";
    for (const std::string& row : rows) text += row + " 1\n";
    if (v.latch) text += ".names q o\n1 1\n";
    const std::string dir = test_support::make_temp_dir();
    write_file(dir + "/w.blif", text + ".end\n");

    test_support::front_end_run run(dir + "/w.blif");
    ASSERT_EQ(run.status, 0);
    b_automaton& automaton = *run.automaton();
    bddpp_manager& m = *automaton.manager_associe();
    automaton.sort();
    const auto column_index = [&](int c) {
      return m.Index_var_by_name(c == n ? std::string("q") : "a" + std::to_string(c));
    };
    bdd cover = m.Bdd_zero();
    for (const std::string& row : rows) {
      bdd_literal_list literals;
      for (int c = 0; c < columns; ++c) {
        if (row[static_cast<std::size_t>(c)] != '-')
          literals.emplace_back(column_index(c), row[static_cast<std::size_t>(c)] - '0');
      }
      cover = m.Bdd_or(cover, m.Bdd_cube_from_literals(literals));
    }
    const bdd o = m.Bdd_var_by_name("o");
    // The cover under the state named `state` ("s" without latch), and
    // whether a transition to `next` with `actions` is one of its points.
    const auto under = [&](const std::string& state) {
      if (!v.latch) return cover;
      const bdd q = m.Bdd_var_by_name("q");
      return m.Bdd_cube_reduce(cover, state == "1" ? q : m.Bdd_not(q));
    };
    const auto high = [&](const std::string& next, const bdd& actions) { return v.latch ? next == "1" : actions == o; };
    // Checks that the conditions of one state partition the inputs by the cover.
    struct partition_check {
      bddpp_manager& m;
      bdd function;
      bdd seen;
      void add(bool high, const bdd& condition, const std::string& where) {
        EXPECT_TRUE(m.Bdd_is_zero_tautologic(m.Bdd_and(seen, condition))) << where << ": conditions overlap";
        EXPECT_TRUE(m.Bdd_is_zero_tautologic(m.Bdd_and(condition, high ? m.Bdd_not(function) : function))) << where;
        seen = m.Bdd_or(seen, condition);
      }
      void end() { EXPECT_TRUE(m.Bdd_is_one_tautologic(seen)) << "the conditions leave inputs out"; }
    };

    // On a stack as large as a run's: the explorations recurse along the
    // rows' thousands of literals.
    const auto explored = [&] {
      vorlisk::quiet_diagnostics quiet;  // the classes' trace
      class_reactions classes(automaton);
      collected_machine machine(m);
      ASSERT_TRUE(vorlisk::explore(automaton, classes, machine));
      ASSERT_EQ(machine.values.size(), v.latch ? 2u : 1u);
      compact_reactions compact(automaton);
      for (std::size_t s = 0; s < machine.values.size(); ++s) {
        const std::string state = machine.values[s].name();
        partition_check by_classes{m, under(state), m.Bdd_zero()};
        for (const collected_machine::transition_of& t : machine.transitions[s]) {
          const std::string next = machine.values[static_cast<std::size_t>(t.target - 1)].name();
          by_classes.add(high(next, t.actions), t.condition, "classes of state " + state);
          if (v.latch) {
            EXPECT_EQ(t.actions == o, state == "1") << "o shows the latch";
          }
        }
        by_classes.end();
        collected_reactions found(m);
        ASSERT_TRUE(compact.reactions_of(machine.values[s], found));
        partition_check by_reactions{m, under(state), m.Bdd_zero()};
        for (const reaction& r : found.taken) {
          by_reactions.add(high(r.next.name(), r.actions), r.condition, "reactions of state " + state);
        }
        by_reactions.end();
      }
    };
    ASSERT_TRUE(test_support::run_on_stack(std::size_t{256} << 20, explored));
    if (v.literals == 0) continue;

    const auto compact_run = run_program(VORLISK_BINARY, {"w", "-kiss"}, dir);
    ASSERT_EQ(compact_run.exit_status, 0) << compact_run.err;
    const std::string kiss_text = read_file(dir + "/w.kiss2");
    const auto full_run = run_program(VORLISK_BINARY, {"w", "-full", "-kiss"}, dir);
    ASSERT_EQ(full_run.exit_status, 0) << full_run.err;
    EXPECT_EQ(read_file(dir + "/w.kiss2"), kiss_text);
    const kiss_machine kiss = read_kiss(kiss_text);
    ASSERT_EQ(kiss.inputs.size(), static_cast<std::size_t>(n));
    // The rows of one transition (state, successor, outputs) may overlap:
    // their sum is its condition.
    std::map<std::vector<std::string>, bdd> transitions;
    for (const kiss_machine::row& row : kiss.rows) {
      bdd_literal_list literals;
      for (std::size_t c = 0; c < row.cube.size(); ++c) {
        if (row.cube[c] != '-') literals.emplace_back(m.Index_var_by_name(kiss.inputs[c]), row.cube[c] - '0');
      }
      bdd& condition =
          transitions.emplace(std::vector<std::string>{row.state, row.next, row.outputs}, m.Bdd_zero()).first->second;
      condition = m.Bdd_or(condition, m.Bdd_cube_from_literals(literals));
      if (v.latch) {
        EXPECT_EQ(row.outputs, row.state) << "o shows the latch";
      }
    }
    std::map<std::string, partition_check> by_state;
    for (const auto& [key, condition] : transitions) {
      const std::string& state = key[0];
      auto check = by_state.emplace(state, partition_check{m, under(state), m.Bdd_zero()}).first;
      check->second.add(v.latch ? key[1] == "1" : key[2] == "1", condition, "KISS2 rows of state " + state);
    }
    EXPECT_EQ(by_state.size(), v.latch ? 2u : 1u);
    for (auto& [state, check] : by_state) check.end();
  }
}

TEST(CompactMachine, FilesOfTheToggle) {
  const std::string dir = test_support::make_temp_dir();
  write_file(dir + "/toggle.blif", read_file(std::string(VORLISK_FIXTURE_DIR) + "/toggle.blif"));
  const auto result = run_program(VORLISK_BINARY, {"toggle", "-dot", "-kiss"}, dir);
  EXPECT_EQ(result.exit_status, 0);
  // The classes' trace belongs to the class-by-class run.
  EXPECT_EQ(result.err, "preparsing file ...\nparsing terminated ...\n");
  EXPECT_EQ(result.out,
            "FINDING STATES: 1  REMAIN STATES: 1   \rFINDING STATES: 2  REMAIN STATES: 1   \r"
            "EXPLORATION TERMINATED ...                 \nGENERATION TERMINATED ...\n");
  EXPECT_EQ(read_file(dir + "/toggle.kiss2"),
            ".i 1\n"
            ".o 1\n"
            ".ilb e\n"
            ".ob o\n"
            ".p 4\n"
            ".s 2\n"
            ".r 0\n"
            "0 0 0 0\n"
            "1 0 1 0\n"
            "1 1 0 1\n"
            "0 1 1 1\n"
            ".e\n");
  EXPECT_EQ(read_file(dir + "/toggle.dot"),
            "digraph \"toggle\" {\n"
            "  rankdir=LR;\n"
            "  node [shape=circle];\n"
            "  s1 [label=\"1\\n0\", shape=doublecircle];\n"
            "  s2 [label=\"2\\n1\"];\n"
            "  s1 -> s1 [label=\"!e / 0\\l\"];\n"
            "  s1 -> s2 [label=\"e / 0\\l\"];\n"
            "  s2 -> s1 [label=\"e / o\\l\"];\n"
            "  s2 -> s2 [label=\"!e / o\\l\"];\n"
            "}\n");
  for (const char* designed : {"toggle.doc", "toggle.oc", "toggle.tsl"}) {
    EXPECT_FALSE(file_exists(dir + "/" + designed)) << designed;
  }
}

TEST(CompactMachine, KissOrdersInputsAndOutputsAsTheModelDeclaresThem) {
  const std::string dir = test_support::make_temp_dir();
  // Inputs and outputs declared out of name order; one output is a latch.
  write_file(dir + "/m.blif",
             ".model m\n.inputs b a\n.outputs z q y\n"
             ".names a b z\n11 1\n.names a y\n0 1\n.names b d\n1 1\n.latch d q 1\n.end\n");
  ASSERT_EQ(run_program(VORLISK_BINARY, {"m", "-kiss"}, dir).exit_status, 0);
  EXPECT_EQ(read_file(dir + "/m.kiss2"),
            ".i 2\n.o 3\n.ilb b a\n.ob z q y\n.p 8\n.s 2\n.r 1\n"
            "01 1 0 010\n"
            "00 1 0 011\n"
            "10 1 1 011\n"
            "11 1 1 110\n"
            "01 0 0 000\n"
            "00 0 0 001\n"
            "10 0 1 001\n"
            "11 0 1 100\n"
            ".e\n");
}

// A latch without a variable of its own tells no states apart: the states
// leave it free, and the machine is explored to its end, merged or not.
TEST(CompactMachine, LeavesALatchWithoutVariableFree) {
  const std::string expected = ".i 0\n.o 0\n.ilb\n.ob\n.p 3\n.s 3\n.r 10-\n10- 00-\n00- 11-\n11- 00-\n.e\n";
  for (const std::vector<std::string>& options : {std::vector<std::string>{"-kiss"}, {"-doc", "-kiss"}}) {
    const std::string dir = test_support::make_temp_dir();
    write_file(dir + "/m.blif", read_file(std::string(VORLISK_FIXTURE_DIR) + "/latch_thrice.blif"));
    std::vector<std::string> args{"m"};
    args.insert(args.end(), options.begin(), options.end());
    const auto result = run_program(VORLISK_BINARY, args, dir);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    EXPECT_EQ(read_file(dir + "/m.kiss2"), expected);
  }
}

TEST(CompactMachine, FailsWhereTheClassesFail) {
  const std::string dir = test_support::make_temp_dir();
  write_file(dir + "/cycle.blif", read_file(std::string(VORLISK_FIXTURE_DIR) + "/cycle.blif"));
  const auto designed = run_program(VORLISK_BINARY, {"cycle", "-doc"}, dir);
  for (const std::vector<std::string>& options : {std::vector<std::string>{"-kiss"}, {"-compact", "-doc", "-dot"}}) {
    const std::string run_dir = test_support::make_temp_dir();
    write_file(run_dir + "/cycle.blif", read_file(dir + "/cycle.blif"));
    std::vector<std::string> args{"cycle"};
    args.insert(args.end(), options.begin(), options.end());
    const auto result = run_program(VORLISK_BINARY, args, run_dir);
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, designed.out);
    // The same message as the class-by-class run, without its trace.
    const std::size_t message = designed.err.find("ERROR IN EVALUATION");
    ASSERT_NE(message, std::string::npos);
    EXPECT_EQ(result.err, "preparsing file ...\nparsing terminated ...\n" + designed.err.substr(message));
    for (const char* file : {"cycle.kiss2", "cycle.dot", "cycle.doc"}) {
      EXPECT_FALSE(file_exists(run_dir + "/" + file)) << file;
    }
  }
}

}  // namespace
