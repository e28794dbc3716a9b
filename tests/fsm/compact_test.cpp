// The compact machine's pieces on small machines made in the tests: the
// merger of the class-by-class machine, and the KISS2 and digraph writers
// against small golden files.
#include "FSM_compact.h"
#include "FSM_spool.h"
#include "machine_builder.h"
#include "machine_stream.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

state_value value_named(const std::string& name) {
  std::vector<int> values;
  for (const char c : name) values.push_back(c == '1' ? 1 : c == '0' ? 0 : 2);
  return state_value(values.data(), static_cast<int>(values.size()), static_cast<int>(values.size()));
}

// The machine a sink receives, as text: one line per state ("N name") and
// per transition ("  -> N name columns condition-node").
struct recorder : machine_sink {
  explicit recorder(bddpp_manager& m) : manager(m) {}
  void state_begins(int number, const state_value& value) override {
    lines.push_back(std::to_string(number) + " " + value.name());
  }
  void transition(int target, const reaction& r) override {
    transitions.push_back(condition_of(manager, r));
    lines.push_back("  -> " + std::to_string(target) + " " + r.next.name() + " " + r.columns);
  }
  void state_ends() override {}
  void state_explored_in_part() override { lines.push_back("  in part"); }
  void machine_cut(std::size_t found, std::size_t left, std::size_t in_part) override {
    lines.push_back("cut " + std::to_string(found) + " " + std::to_string(left) + " " + std::to_string(in_part));
  }
  void exploration_ends() override { lines.push_back("end"); }
  bddpp_manager& manager;
  std::vector<std::string> lines;
  std::vector<bdd> transitions;
};

// The class-by-class machine merged by (successor, outputs): the conditions
// of each pair joined, the successors numbered breadth first in the order of
// their names, then outputs.
TEST(CompactMerger, JoinsByPairAndRenumbersByName) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  const bdd b = m.New_var_last("b");
  const bdd o = m.New_var_last("o");
  recorder out(m);
  compact_merger merger(m, out);
  reaction r;
  const auto hand = [&](int target, const std::string& next, const std::string& columns, const bdd& condition) {
    r.next = value_named(next);
    r.columns = columns;
    r.actions = columns == "1" ? o : m.Bdd_zero();
    r.condition = condition;
    merger.transition(target, r);
  };
  // State 1 (name 10) finds 2 (name 11) before 3 (name 01); two classes lead
  // to 2 with the same outputs, one with others.
  merger.state_begins(1, value_named("10"));
  hand(2, "11", "0", m.Bdd_and(a, b));
  hand(3, "01", "1", m.Bdd_not(a));
  hand(2, "11", "0", m.Bdd_and(a, m.Bdd_not(b)));
  merger.state_ends();
  merger.state_begins(2, value_named("11"));
  hand(1, "10", "0", m.Bdd_one());
  merger.state_ends();
  merger.state_begins(3, value_named("01"));
  hand(3, "01", "1", b);
  hand(3, "01", "0", m.Bdd_not(b));
  // The state read third, numbered second once merged, is explored in part.
  merger.state_explored_in_part();
  merger.state_ends();
  merger.machine_cut(3, 0, 1);
  EXPECT_TRUE(out.lines.empty()) << "nothing before the exploration ends";
  merger.exploration_ends();
  const std::vector<std::string> expected = {"1 10",        "  -> 2 01 1", "  -> 3 11 0", "2 01",
                                             "  -> 2 01 0", "  -> 2 01 1", "  in part",   "3 11",
                                             "  -> 1 10 0", "cut 3 0 1",   "end"};
  EXPECT_EQ(out.lines, expected);
  ASSERT_EQ(out.transitions.size(), 5u);
  EXPECT_TRUE(out.transitions[0] == m.Bdd_not(a));
  EXPECT_TRUE(out.transitions[1] == a);  // a.b + a.!b
  EXPECT_TRUE(out.transitions[2] == m.Bdd_not(b));
  EXPECT_TRUE(out.transitions[3] == b);
}

// The two files of a small machine: a condition as a bdd, one as the
// product of factors of disjoint inputs, a constant one, outputs of
// several columns (one without variable), names the digraph quotes, and a
// cut machine's comment and label, with its state explored in part.
TEST(CompactWriter, FilesOfASmallMachineMatchTheirGoldenFiles) {
  bddpp_manager m;
  const bdd a = m.New_var_last("a");
  const bdd b = m.New_var_last("b.1");
  const bdd c = m.New_var_last("c");
  const bdd o = m.New_var_last("o");
  const bdd p = m.New_var_last("p");
  compact_machine_writer writer(&m, {"a", "b.1", "c"}, {"o", "unknown", "p"}, true, true);
  reaction r;
  const auto hand = [&](int target, const std::string& next, const std::string& columns, const bdd& actions) {
    r.next = value_named(next);
    r.columns = columns;
    r.actions = actions;
    writer.transition(target, r);
  };
  writer.state_begins(1, value_named("0-"));
  r.condition = m.Bdd_or(m.Bdd_and(a, b), m.Bdd_not(c));
  hand(2, "10", "100", o);
  r.condition = bdd();
  r.factors = {m.Bdd_or(a, m.Bdd_not(b)), c};
  hand(2, "10", "001", p);
  r.factors.clear();
  r.condition = m.Bdd_and(m.Bdd_not(a), m.Bdd_and(b, c));
  hand(1, "0-", "000", m.Bdd_zero());
  writer.state_ends();
  writer.state_begins(2, value_named("10"));
  r.condition = m.Bdd_one();
  hand(3, "11", "101", m.Bdd_and(o, p));
  writer.state_explored_in_part();
  writer.state_ends();
  writer.state_begins(3, value_named("11"));
  writer.state_ends();
  writer.machine_cut(3, 1, 1);
  writer.exploration_ends();

  const std::string dir = test_support::make_temp_dir();
  const bool update = std::getenv("VORLISK_UPDATE_GOLDEN") != nullptr;
  const struct {
    const char* extension;
    void (*write)(compact_machine_writer&, FSM_file&);
  } files[] = {{".kiss2", [](compact_machine_writer& w, FSM_file& f) { w.write_kiss(f); }},
               {".dot", [](compact_machine_writer& w, FSM_file& f) { w.write_dot(f, "small"); }}};
  for (const auto& file : files) {
    SCOPED_TRACE(file.extension);
    const std::string path = dir + "/small" + file.extension;
    FSM_file out;
    ASSERT_TRUE(out.open(path));
    file.write(writer, out);
    ASSERT_TRUE(out.close());
    const std::string golden = std::string(FSM_GOLDEN_DIR) + "/compact_small" + file.extension;
    if (update) {
      std::ofstream(golden, std::ios::binary) << test_support::read_file(path);
    } else {
      EXPECT_EQ(test_support::read_file(path), test_support::read_file(golden));
    }
  }
}

}  // namespace
