// The declaration: names by role, and the manager, the wood and the variables
// created in the fixed order latch outputs, latch inputs, inputs, outputs,
// locals.
#include "b_automaton.h"

#include "diagnostics.h"

namespace {

template <typename Names>
std::vector<std::string> as_array(const Names& names) {
  return std::vector<std::string>(names.begin(), names.end());
}

// Fills the declaration and creates its variables; a state list and a
// next-state list of different sizes end the run (status 1).
template <typename Group>
void declare(b_autom_dec& dec, const std::list<std::string>& state_vars, const std::list<std::string>& next_state_vars,
             const Group& inputs, const Group& outputs, const Group& locals, const char* parameters_error) {
  if (state_vars.size() != next_state_vars.size()) vorlisk::fatal({parameters_error});
  dec.state_var_names = as_array(state_vars);
  dec.next_state_var_names = as_array(next_state_vars);
  dec.input_names = as_array(inputs);
  dec.output_names = as_array(outputs);
  dec.local_names = as_array(locals);
  dec.nb_state = static_cast<int>(dec.state_var_names.size());
  dec.nb_input = static_cast<int>(dec.input_names.size());
  dec.nb_output = static_cast<int>(dec.output_names.size());
  dec.nb_local = static_cast<int>(dec.local_names.size());
  dec.wood = std::make_unique<Bddexpressionwood>();
  // A name met again gives back its variable: every later one takes the next free index.
  for (const auto* group :
       {&dec.state_var_names, &dec.next_state_var_names, &dec.input_names, &dec.output_names, &dec.local_names}) {
    for (const std::string& name : *group) dec.wood->New_var_last(name);
  }
}

}  // namespace

b_autom_dec::b_autom_dec(std::list<std::string>& state_vars, std::list<std::string>& next_state_vars,
                         std::set<std::string>& inputs, std::set<std::string>& outputs, std::set<std::string>& locals) {
  declare(*this, state_vars, next_state_vars, inputs, outputs, locals,
          "Parameters error in b_autom_dec::b_autom_dec(sets)");
}

b_autom_dec::b_autom_dec(std::list<std::string>& state_vars, std::list<std::string>& next_state_vars,
                         std::list<std::string>& inputs, std::list<std::string>& outputs,
                         std::list<std::string>& locals) {
  declare(*this, state_vars, next_state_vars, inputs, outputs, locals,
          "Parameters error in b_autom_dec::b_autom_dec(lists)");
}

b_autom_dec::~b_autom_dec() = default;

bddpp_manager* b_autom_dec::manager_associe() const { return wood->manager; }

Bddexpressionwood* b_autom_dec::wood_associee() const { return wood.get(); }

long b_autom_dec::ident_associe(const std::string& name) const { return wood->manager->Index_var_by_name(name); }
