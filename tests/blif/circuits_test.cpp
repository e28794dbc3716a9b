// Every real circuit of the benchmark folder parses and yields an automaton
// with the circuit's counts of inputs, outputs, latches and gates, as listed
// in the folder's README.
#include "b_automaton.h"
#include "front_end_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct circuit {
  std::string file;  // path relative to the folder
  int inputs = 0;
  int outputs = 0;
  int latches = 0;
  int gates = 0;  // `.names` blocks
};

// Rows "| dir/name.blif | inputs | outputs | latches | gates |" of the README.
std::vector<circuit> listed_circuits(const fs::path& readme) {
  std::vector<circuit> circuits;
  std::ifstream in(readme);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream row(line);
    std::string bar;
    circuit c;
    char b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0;
    if (row >> bar >> c.file >> b1 >> c.inputs >> b2 >> c.outputs >> b3 >> c.latches >> b4 >> c.gates >> b5 &&
        bar == "|" && c.file.size() > 5 && c.file.substr(c.file.size() - 5) == ".blif") {
      circuits.push_back(c);
    }
  }
  return circuits;
}

TEST(Circuits, EveryCircuitParsesWithItsCounts) {
  const fs::path folder = VORLISK_CIRCUITS_DIR;
  if (!fs::is_directory(folder)) {
    // Continuous integration always has the circuits: there a missing folder
    // is a fault of the set-up, not a reason to skip.
    if (std::getenv("CI") != nullptr) FAIL() << "no circuit folder at " << folder;
    GTEST_SKIP() << "no circuit folder at " << folder;
  }
  const std::vector<circuit> circuits = listed_circuits(folder / "README.md");
  ASSERT_FALSE(circuits.empty());

  std::set<std::string> listed;
  for (const circuit& c : circuits) listed.insert(c.file);
  for (const char* subfolder : {"iscas89", "mcnc"}) {
    for (const auto& entry : fs::directory_iterator(folder / subfolder)) {
      // A run of a circuit leaves its log beside it: only circuits are listed.
      if (entry.path().extension() != ".blif") continue;
      const std::string file = std::string(subfolder) + "/" + entry.path().filename().string();
      EXPECT_EQ(listed.count(file), 1u) << file << " is not listed";
    }
  }

  for (const circuit& c : circuits) {
    SCOPED_TRACE(c.file);
    testing::internal::CaptureStderr();
    const test_support::front_end_run run((folder / c.file).string());
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(run.status, 0) << err;
    EXPECT_EQ(run.echo.str(), "") << "no character of a circuit is left unrecognised";
    ASSERT_NE(run.automaton(), nullptr);
    const b_automaton& automaton = *run.automaton();
    EXPECT_EQ(automaton.nb_inputs(), c.inputs);
    EXPECT_EQ(automaton.nb_outputs(), c.outputs);
    EXPECT_EQ(automaton.nb_state_vars(), c.latches);
    EXPECT_EQ(automaton.wood->exp_number(), c.gates);
  }
}

}  // namespace
