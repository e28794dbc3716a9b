#include "recording_model.h"

#include "parse_blif.h"

namespace test_support {

recorded_model& recorded() {
  static recorded_model model;
  return model;
}

void clear_recorded() { recorded() = recorded_model{}; }

}  // namespace test_support

void class_blif_parser::declare_signals(std::list<std::string>& state_names, std::list<std::string>& next_state_names,
                                        std::set<std::string>& inputs, std::set<std::string>& outputs,
                                        std::set<std::string>& locals) {
  test_support::recorded().declarations.push_back({state_names, next_state_names, inputs, outputs, locals});
}

void class_blif_parser::define_latch(const std::string& next_state, const std::string& state,
                                     const std::string& value) {
  test_support::recorded().actions.push_back("latch " + next_state + " " + state + " " + value);
}

void class_blif_parser::define_cover(std::list<std::string>& names, std::vector<std::string>& rows) {
  std::string line = "cover";
  for (const std::string& name : names) line += " " + name;
  line += ":";
  const char* separator = " ";
  for (const std::string& row : rows) {
    line += separator;
    for (const char value : row) line += value == '-' ? '2' : value;
    separator = "|";
  }
  test_support::recorded().actions.push_back(line);
}

void class_blif_parser::end_model() { test_support::recorded().actions.push_back("end"); }

void class_blif_parser::release_model() {}
