// Test seam for the grammar and the pre-parse: a model-building side that
// records what it is asked to build instead of building it, so the grammar's
// language, messages and actions are checked on their own.
#ifndef VORLISK_TESTS_RECORDING_MODEL_H
#define VORLISK_TESTS_RECORDING_MODEL_H

#include <list>
#include <set>
#include <string>
#include <vector>

namespace test_support {

// The collections handed over when the declaration would be created.
struct recorded_declaration {
  std::list<std::string> state_names;
  std::list<std::string> next_state_names;
  std::set<std::string> inputs;
  std::set<std::string> outputs;
  std::set<std::string> locals;
};

struct recorded_model {
  std::vector<recorded_declaration> declarations;
  // One line per grammar action, in order: "latch N S V", "cover a b c: 111|001"
  // (each row as the digits of its values, 2 for "-"; rows separated by "|"), "end".
  std::vector<std::string> actions;
};

recorded_model& recorded();
void clear_recorded();

}  // namespace test_support

#endif
