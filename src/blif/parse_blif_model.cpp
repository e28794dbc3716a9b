// Model building: the variables the pre-parse fixes, and the latches and
// covers the grammar's `.latch` and `.names` rules add to the netlist; `.end`
// builds its circuit.
#include "parse_blif.h"

#include "diagnostics.h"

#include <utility>

signal_id class_blif_parser::signal(const std::string& name) {
  const auto [at, fresh] = signal_of_.emplace(name, 0);
  if (fresh) at->second = net.add_name(name);
  return at->second;
}

void class_blif_parser::declare_signals(std::list<std::string>& state_names, std::list<std::string>& next_state_names,
                                        std::set<std::string>& inputs, std::set<std::string>& outputs,
                                        std::set<std::string>& locals) {
  net.variables = variable_order{state_names,
                                 next_state_names,
                                 {inputs.begin(), inputs.end()},
                                 {outputs.begin(), outputs.end()},
                                 {locals.begin(), locals.end()}};
  declared_.clear();
  for (const auto* group : {&state_names, &next_state_names}) declared_.insert(group->begin(), group->end());
  for (const auto* group : {&inputs, &outputs, &locals}) declared_.insert(group->begin(), group->end());
}

void class_blif_parser::define_latch(const std::string& next_state, const std::string& state,
                                     const std::string& value) {
  if (!net.variables) return;
  net.latches.push_back({signal(next_state),
                         signal(state),
                         no_signal,
                         latch_kind::plain,
                         static_cast<std::uint8_t>(value == "0" ? 0 : 1),
                         {}});
}

void class_blif_parser::define_cover(std::list<std::string>& names, std::vector<std::string>& rows) {
  if (!net.variables || names.empty()) return;
  class_equation_blif equation;
  equation.add_vars(names);
  equation.add_pla(rows);
  // A block whose last name is no variable defines nothing, whatever its rows.
  if (declared_.count(names.back()) == 0) return;
  std::string values = equation.cover_rows();
  std::vector<signal_id> signals;
  signals.reserve(names.size());
  for (const std::string& name : names) signals.push_back(signal(name));
  net.add_cover(signals, std::move(values));
}

void class_blif_parser::end_model() {
  if (!net.variables) return;
  for (const std::string& name : input_order) net.inputs.push_back(signal(name));
  for (const std::string& name : output_order) net.outputs.push_back(signal(name));
  built = build_circuit(net);
  vorlisk::report_line("parsing terminated ...");
  preparse_ok = 0;
}

void class_blif_parser::release_model() {
  built.reset();
  net = netlist();
  signal_of_.clear();
  declared_.clear();
}
