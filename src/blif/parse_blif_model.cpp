// Model building: the declaration created by the pre-parse, and what the
// grammar's `.latch`, `.names` and `.end` rules add to it.
#include "parse_blif.h"

#include "b_automaton.h"
#include "diagnostics.h"

void class_blif_parser::declare_signals(std::list<std::string>& state_names,
                                        std::list<std::string>& next_state_names,
                                        std::set<std::string>& inputs, std::set<std::string>& outputs,
                                        std::set<std::string>& locals) {
  declaration.reset(new b_autom_dec(state_names, next_state_names, inputs, outputs, locals));
  initial_values.assign(state_names.size(), 0);
}

void class_blif_parser::define_latch(const std::string& /*next_state*/, const std::string& state,
                                     const std::string& value) {
  // The pairing of latch input and latch output was fixed by the pre-parse;
  // only the initial value is left to record.
  if (declaration == nullptr) return;
  const long k = declaration->ident_associe(state);
  if (k >= 0 && k < static_cast<long>(initial_values.size())) {
    initial_values[k] = value == "0" ? 0 : 1;
  }
}

void class_blif_parser::define_cover(std::list<std::string>& names, std::vector<std::string>& rows) {
  if (declaration == nullptr) return;
  class_equation_blif equation;
  equation.add_vars(names);
  equation.add_pla(rows);
  equation.bddexpression_convert(declaration->wood_associee());
}

void class_blif_parser::end_model() {
  if (declaration == nullptr) return;
  bddpp_manager* manager = declaration->manager_associe();
  automaton.reset(new b_automaton(declaration.get(), initial_values.data(), manager->Bdd_one(),
                                  manager->Bdd_zero()));
  automaton->input_order = input_order;
  automaton->output_order = output_order;
  vorlisk::report_line("parsing terminated ...");
  preparse_ok = 0;
}

void blif_model_deleter::operator()(b_autom_dec* declaration) const { delete declaration; }

void blif_model_deleter::operator()(b_automaton* automaton) const { delete automaton; }

void class_blif_parser::release_model() {
  // The automaton holds handles on the manager, which the declaration's wood
  // owns: it goes first.
  automaton.reset();
  declaration.reset();
  initial_values.clear();
}
