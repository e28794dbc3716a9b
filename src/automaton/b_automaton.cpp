// The automaton built from a declaration: counts, names, initial values, the
// marks of next-state and output equations, and the dating of the equations.
#include "b_automaton.h"

#include "diagnostics.h"

#include <utility>

namespace {

// Name k of `names`, or "?" with `message` on standard error when k is out of range.
std::string name_or_unknown(const std::vector<std::string>& names, int k, const char* message) {
  if (k >= 0 && static_cast<std::size_t>(k) < names.size()) return names[k];
  return vorlisk::report_line(message, std::string("?"));
}

// Sets user type 1 on the equation of `slot`, if there is one.
void mark_slot(Bddexpressionwood& wood, long slot) {
  if (slot < 0 || slot >= wood.nb_bdd_vars) return;
  Bddexpression* e = wood.exp_table[slot].get();
  if (e != nullptr) e->setUserType(1);
}

}  // namespace

b_automaton::b_automaton(b_autom_dec* dec, int* init, bdd assertion_, bdd invariant_)
    : state_var_names(dec->state_var_names),
      next_state_var_names(dec->next_state_var_names),
      input_names(dec->input_names),
      output_names(dec->output_names),
      local_names(dec->local_names),
      nb_state(dec->nb_state),
      nb_input(dec->nb_input),
      nb_output(dec->nb_output),
      nb_local(dec->nb_local),
      nb_dates(0),
      wood(dec->wood.get()),
      // Without an array every latch is left without initial value.
      initial_values(init != nullptr ? std::vector<int>(init, init + dec->nb_state)
                                     : std::vector<int>(dec->nb_state, 2)),
      assertion(std::move(assertion_)),
      invariant(std::move(invariant_)),
      output_vars_(find_output_vars()) {
  keep_outputs_registers_equations();
}

bddpp_manager* b_automaton::manager_associe() const { return wood->manager; }

int b_automaton::nb_state_vars() const { return nb_state; }

int b_automaton::nb_inputs() const { return nb_input; }

int b_automaton::nb_outputs() const { return nb_output; }

int b_automaton::nb_locals() const { return nb_local; }

std::string b_automaton::nom_input(int k) const {
  return name_or_unknown(input_names, k, "dans b_automaton::nom_input() : indice hors limite !");
}

std::string b_automaton::nom_output(int k) const {
  return name_or_unknown(output_names, k, "dans b_automaton::nom_output() : indice hors limite !");
}

void b_automaton::keep_outputs_registers_equations() {
  for (int k = 0; k < nb_state; ++k) mark_slot(*wood, static_cast<long>(nb_state) + k);
  const long first_output = 2L * nb_state + nb_input;
  for (int k = 0; k < nb_output; ++k) mark_slot(*wood, first_output + k);
}

std::list<int> b_automaton::sort() {
  for (const int slot : wood->exp_indices) {
    Bddexpression* e = slot < wood->nb_bdd_vars ? wood->exp_table[slot].get() : nullptr;
    if (e == nullptr) continue;
    e->early_date = 0;
    e->setLateDate(0);
  }
  // Undated again, so that a second sort computes the same dates.
  wood->nb_level = 0;
  orders_.built = false;
  last_state_ = analysed_state();
  nb_dates = static_cast<int>(wood->compute_dates());
  return wood->loop_detection();
}
