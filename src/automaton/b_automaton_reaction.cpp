// One reaction of the automaton on explicit value vectors: the initial state,
// and the evaluation of every equation once in early-date order with
// three-valued values, followed by the clock edge that moves the next values
// into the latches.
#include "b_automaton.h"
#include "b_automaton_internal.h"

#include "bddpp_names.h"
#include "formspp.h"

#include <algorithm>
#include <string>

namespace {

const char* const sorting_error_text = "ERROR IN SORTING EQUATIONS ... ";
const char* const evaluation_error_head = "ERROR IN EVALUATION: \n\n";
const char* const because_text = " because the variable ";
const char* const depends_text = "  depends on ";
const char* const unknown_text = "\n\n and I don't know how to evaluate it!\n";
const char* const no_left_text = " left member of equation ";
const char* const not_defined_text = " not defined\n";

// Sum of products as the reaction's diagnostics write it: "+", ".", "!", mode 1,
// the names as written in the circuit's file.
std::string reaction_sop(bddpp_manager* manager, const bdd& f) {
  return written_text(manager->Print_sop_to_String_pref_suff("+", ".", "!", "", f, "", "", 1));
}

}  // namespace

const b_automaton::dated_circuit& b_automaton::dated() {
  if (orders_match_wood()) return orders_;

  dated_circuit fresh;
  fresh.built = true;
  fresh.key = automaton_orders_key(*wood);
  fresh.earliest = wood->earliest_sort();
  const std::list<int> latest = wood->latest_sort();
  fresh.latest.assign(latest.begin(), latest.end());

  // A latch takes the value of the variable its next-state name designates.
  // With pairwise distinct names that is the variable at n + k; when the
  // latch input is another latch's output (a shift register) it is that
  // latch's state variable.
  bddpp_manager* manager = wood->manager;
  fresh.next_source.resize(nb_state);
  for (int k = 0; k < nb_state; ++k) {
    fresh.next_source[k] = automaton_next_source(manager, next_state_var_names, nb_state, k);
  }

  // What the per-state input analysis needs: it handles woods whose
  // equations are all plain, each in the slot of the variable it defines.
  // Its order is the early order (readers after what they read), then the
  // slots left undated by a cycle.
  fresh.plain = true;
  fresh.readers.assign(static_cast<std::size_t>(std::max(wood->nb_bdd_vars, 0)), {});
  std::vector<bool> placed(fresh.readers.size(), false);
  for (const int slot : fresh.earliest) {
    fresh.earliest_slots.push_back(slot);
    placed[static_cast<std::size_t>(slot)] = true;
  }
  for (const int slot : wood->exp_indices) {
    const Bddexpression* e = automaton_equation_at(*wood, slot);
    if (e == nullptr || slot >= wood->nb_bdd_vars || e->abstraction != 0 || e->right_member.manager_ref() != manager ||
        e->right_member.node() == nullptr || automaton_left_index(manager, *e) != slot) {
      fresh.plain = false;
      break;
    }
    if (!placed[static_cast<std::size_t>(slot)]) fresh.earliest_slots.push_back(slot);
    for (const long id : *e->right_member.node()->support) {
      const long index = manager->index_of_id[static_cast<std::size_t>(id)];
      if (index >= 0 && index < wood->nb_bdd_vars) fresh.readers[static_cast<std::size_t>(index)].push_back(slot);
    }
  }
  if (fresh.plain && fresh.earliest_slots.size() == fresh.earliest.size() && nb_state <= manager->nb_vars) {
    fresh.layered = true;
    std::vector<std::size_t> position(fresh.readers.size(), 0);
    for (std::size_t i = 0; i < fresh.earliest_slots.size(); ++i) {
      position[static_cast<std::size_t>(fresh.earliest_slots[i])] = i;
    }
    std::vector<bool> input(fresh.readers.size(), false);
    for (const std::string& name : input_names) {
      const long index = manager->Index_var_by_name(name);
      if (index >= 0 && index < static_cast<long>(input.size())) input[static_cast<std::size_t>(index)] = true;
    }
    for (const int slot : fresh.earliest_slots) {
      const std::size_t x = static_cast<std::size_t>(slot);
      bool layered = slot >= nb_state && !input[x];
      for (const int reader : fresh.readers[x])
        layered = layered && position[static_cast<std::size_t>(reader)] > position[x];
      if (!layered) {
        fresh.layered = false;
        break;
      }
    }
  }
  // What the producers read of the circuit: each equation in early order
  // with the variable it defines, the inputs and outputs by variable.
  const std::size_t count = static_cast<std::size_t>(std::max<long>(manager->nb_vars, 0));
  fresh.has_equation.assign(count, 0);
  for (const int slot : fresh.earliest) {
    const Bddexpression* e = automaton_equation_at(*wood, slot);
    if (e == nullptr) continue;
    fresh.order.push_back(slot);
    const long defined = automaton_left_index(manager, *e);
    fresh.defined.push_back(defined);
    if (defined >= 0) fresh.has_equation[static_cast<std::size_t>(defined)] = 1;
  }
  fresh.is_input.assign(count, 0);
  for (const std::string& name : input_names) {
    const long index = manager->Index_var_by_name(name);
    if (index >= 0) fresh.is_input[static_cast<std::size_t>(index)] = 1;
  }
  fresh.output_vars = output_vars_;
  fresh.output_columns = output_columns();
  fresh.latches_first = nb_state <= manager->nb_vars && nb_state <= static_cast<int>(state_var_names.size());
  for (int k = 0; k < nb_state && fresh.latches_first; ++k) {
    fresh.latches_first = manager->Name_var_by_index(k) == state_var_names[static_cast<std::size_t>(k)];
  }
  orders_ = std::move(fresh);
  last_state_ = analysed_state();
  return orders_;
}

int b_automaton::etat_init(int* v) {
  const int count = wood->Nb_bdd_vars();
  for (int k = 0; k < nb_state; ++k) {
    v[k] = k < static_cast<int>(initial_values.size()) ? initial_values[k] : 2;
  }
  for (int index = nb_state; index < count; ++index) v[index] = 2;
  return count;
}

bool b_automaton::reaction_from_analysed_state(const int* src, int* dst) const {
  if (!last_state_.valid || !orders_match_wood() || orders_.earliest.empty()) return false;
  for (int k = 0; k < nb_state; ++k) {
    if (src[k] != last_state_.latches[static_cast<std::size_t>(k)]) return false;
  }
  bddpp_manager* manager = wood->manager;
  std::copy(src, src + manager->nb_vars, dst);
  for (const auto& [slot, value] : last_state_.constants) dst[slot] = value;
  for (const auto& [slot, right] : last_state_.varying) {
    const int value = manager->Bdd_eval_for_literal(right, dst);
    if (value == 2) return false;
    dst[slot] = value;
  }
  return true;
}

void b_automaton::clock_edge(int* dst) {
  // Every latch reads its next value before any latch changes, so a latch
  // fed by another latch gets that latch's old value.
  const std::vector<long>& source = dated().next_source;
  std::vector<int>& next = next_latches_;
  next.assign(static_cast<std::size_t>(std::max(nb_state, 0)), 2);
  for (int k = 0; k < nb_state; ++k) {
    if (source[k] >= 0)
      next[k] = dst[source[k]];
    else
      next[k] = dst[k];
  }
  for (int k = 0; k < nb_state; ++k) dst[k] = next[k];
}

int b_automaton::evaluation_etat_suivant(int* src, int report, int* dst) {
  // From a state just analysed, the equations it makes constant are known
  // and the others are read restricted to it; a reaction that leaves an
  // equation without value is evaluated in full, for its diagnostic.
  if (reaction_from_analysed_state(src, dst)) {
    clock_edge(dst);
    return 1;
  }
  bddpp_manager* manager = wood->manager;
  const long count = manager->nb_vars;
  for (long index = 0; index < count; ++index) dst[index] = src[index];
  std::string diagnostic;

  const dated_circuit& orders = dated();
  if (orders.earliest.empty()) {
    if (report != 0) {
      diagnostic = sorting_error_text;
      fl_show_Smessages(diagnostic);
    }
    return 0;
  }

  bool ok = true;
  for (const int slot : orders.earliest) {
    const Bddexpression* e = automaton_equation_at(*wood, slot);
    if (e == nullptr) continue;
    // A right member that is not a function of this manager has no value.
    const bool readable = e->right_member.manager_ref() == manager && e->right_member.node() != nullptr;
    const int value = readable ? manager->Bdd_eval_for_literal(e->right_member, dst) : 2;
    const long defined = automaton_left_index(manager, *e);
    if (defined >= 0) dst[defined] = value;
    if (value != 2) continue;

    ok = false;
    if (report == 0) continue;
    diagnostic += evaluation_error_head;
    if (defined >= 0) {
      diagnostic += because_text;
      diagnostic += reaction_sop(manager, e->left_member);
      diagnostic += depends_text;
      diagnostic += reaction_sop(manager, manager->Literals_to_bdd(dst));
      diagnostic += unknown_text;
    } else {
      diagnostic += no_left_text;
      diagnostic += not_defined_text;
    }
  }
  if (!ok) {
    if (report != 0) fl_show_Smessages(diagnostic);
    return 0;
  }

  clock_edge(dst);
  return 1;
}
