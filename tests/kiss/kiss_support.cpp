// Helpers of the tests of src/kiss.
#include "kiss_support.h"

#include "FSM_compact.h"
#include "diagnostics.h"
#include "fake_formspp.h"
#include "run_program.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kiss_test {

std::unique_ptr<kiss_machine> read_text(const std::string& text, std::string* err) {
  std::istringstream input(text);
  testing::internal::CaptureStderr();
  std::unique_ptr<kiss_machine> machine = read_kiss_machine("t.kiss2", input);
  const std::string written = testing::internal::GetCapturedStderr();
  if (err != nullptr) *err = written;
  return machine;
}

std::string refusal_of(const std::string& text) {
  test_support::clear_shown_messages();
  std::istringstream input(text);
  testing::internal::CaptureStderr();
  int status = 0;
  try {
    read_kiss_machine("t.kiss2", input);
  } catch (const vorlisk::run_failure& failure) {
    status = failure.status;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  if (status == 0) return "";
  EXPECT_EQ(status, 1);
  const std::vector<test_support::shown_message>& shown = test_support::shown_messages();
  EXPECT_EQ(shown.size(), 1u);
  if (shown.empty()) return "?";
  EXPECT_TRUE(shown.back().alert);
  EXPECT_EQ(err, shown.back().text + "\n");
  return shown.back().text;
}

std::string kiss_text(const machine_table& table) {
  bddpp_manager& m = *table.manager;
  std::vector<std::string> inputs;
  for (const long index : table.input_vars) inputs.push_back(m.Name_var_by_index(index));
  std::vector<std::string> outputs;
  for (const long index : table.output_vars) outputs.push_back(m.Name_var_by_index(index));
  compact_machine_writer writer(&m, inputs, outputs, true, false);
  stream_machine(table, writer);
  const std::string path = test_support::make_temp_dir() + "/m.kiss2";
  FSM_file file;
  EXPECT_TRUE(file.open(path));
  writer.write_kiss(file);
  EXPECT_TRUE(file.close());
  return test_support::read_file(path);
}

std::vector<step_result> step(const machine_table& table, int state, const std::string& input) {
  bddpp_manager& m = *table.manager;
  std::vector<int> values(static_cast<std::size_t>(m.nb_vars), 2);
  for (std::size_t c = 0; c < input.size(); ++c) {
    values[static_cast<std::size_t>(table.input_vars[c])] = input[c] == '1' ? 1 : 0;
  }
  std::vector<step_result> out;
  for (const table_transition& t : table.transitions[static_cast<std::size_t>(state)]) {
    if (m.Bdd_eval_for_literal(t.condition, values.data()) == 1) out.push_back({t.next, t.outputs});
  }
  if (out.empty()) out.push_back({-2, std::string(table.outputs.size(), '-')});
  return out;
}

}  // namespace kiss_test
