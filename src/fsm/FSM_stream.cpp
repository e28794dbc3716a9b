// The machine written state by state: its parts spooled while the states
// come, its files assembled once the exploration is over.
#include "FSM_stream.h"
#include "FSM_sections.h"
#include "FSM_tree_internal.h"
#include "diagnostics.h"

#include <cassert>
#include <climits>
#include <iostream>
#include <utility>

using fsm_internal::machine_heading;

namespace {

// Runs `work` with the lines the diagnostics write on standard error going
// to `held`, which writes them later, where the in-memory machine writes
// them; what the run kept for standard error before stays kept, it comes
// before them. When a fatal error ends the run during the work, the lines of
// the work (the last of them say why the run ends) go out at once; when the
// memory runs out, they are dropped: the run never reaches their place.
template <class Work>
void hold_diagnostics(FSM_spool& held, Work work) {
  const std::uint64_t from = held.size();
  vorlisk::flush_if_due();
  try {
    // What the held spool throws reaches the work's caller.
    const vorlisk::held_diagnostics holding(held.stream());
    work();
  } catch (const vorlisk::run_failure&) {
    held.put_to(vorlisk::diagnostic_stream(), from);
    throw;
  }
}

// The tree of a state from its transitions, as the in-memory machine builds it.
std::unique_ptr<BTree<FSM_dec_node>> tree_of(bddpp_manager* manager, int state,
                                             const std::vector<FSM_transition>& transitions,
                                             const std::vector<std::optional<bdd_literal_list>>& products) {
  std::vector<const FSM_transition*> leaving;
  leaving.reserve(transitions.size());
  for (const FSM_transition& t : transitions) leaving.push_back(&t);
  const int vars_number = manager != nullptr ? static_cast<int>(manager->nb_vars) : 0;
  return fsm_internal::state_decision_tree(manager, state, vars_number, leaving, products);
}

}  // namespace

FSM_stream::FSM_stream(bddpp_manager* manager, std::string name, int initial, int final,
                       const std::list<FSM_input>& inputs, const std::list<std::string>& actions,
                       const FSM_stream_files& asked)
    : manager(manager),
      name(std::move(name)),
      inputs(array_convert(inputs)),
      actions(array_convert(actions)),
      initial_state(initial),
      final_state(final) {
  std::string place;
  for (const std::string* file : {&asked.doc, &asked.oc, &asked.tessel}) {
    if (place.empty()) place = *file;
  }
  tree_diagnostics = std::make_unique<FSM_spool>(place);
  texts = std::make_unique<fsm_internal::transition_texts>(this->manager, this->actions);
  if (!asked.doc.empty()) {
    doc_rows = std::make_unique<part>(asked.doc);
    doc_states = std::make_unique<part>(asked.doc);
  }
  if (!asked.oc.empty()) {
    oc5_states = std::make_unique<part>(asked.oc);
    oc5 = std::make_unique<fsm_internal::oc5_tables>(fsm_internal::oc5_make_tables(heading()));
  }
  if (!asked.tessel.empty()) tessel_lines = std::make_unique<part>(asked.tessel);
}

FSM_stream::~FSM_stream() = default;

fsm_internal::machine_heading FSM_stream::heading() const {
  const int vars_number = manager != nullptr ? static_cast<int>(manager->nb_vars) : 0;
  return {manager,       name,          inputs,        actions,    vars_number,
          transitions_number, states_number, initial_state, final_state};
}

void FSM_stream::add_state(int state, const std::vector<FSM_transition>& transitions,
                           const std::vector<std::optional<bdd_literal_list>>& products) {
  const bool with_products = products.size() == transitions.size();
  begin_state(state);
  for (std::size_t i = 0; i < transitions.size(); ++i) {
    add_transition(transitions[i], with_products && products[i] ? &*products[i] : nullptr);
  }
  end_state();
}

void FSM_stream::begin_state(int state) {
  assert(state == last_state + 1);
  last_state = state;
  if (!rows) rows = std::make_unique<fsm_internal::product_rows>();
  rows->clear();
  whole = manager == nullptr;
  kept.clear();
  kept_products.clear();
}

void FSM_stream::keep_whole() {
  rows->put_transitions(manager, last_state, kept, kept_products);
  rows->clear();
  whole = true;
}

void FSM_stream::add_transition(const FSM_transition& t, const bdd_literal_list* literals) {
  // A number that cannot be raised by one (INT_MAX) is not counted, as
  // the in-memory machine counts.
  for (const int s : {t.pre_state, t.post_state}) {
    if (s >= states_number && s < INT_MAX) states_number = s + 1;
  }
  const int number = transitions_number++;
  if (doc_rows) {
    hold_diagnostics(doc_rows->diagnostics, [&] {
      fsm_internal::doc_put_transition(doc_text, number, t, *texts, literals);
      fsm_internal::put_when_large(doc_rows->text.stream(), doc_text);
    });
  }
  if (tessel_lines) {
    hold_diagnostics(tessel_lines->diagnostics, [&] {
      fsm_internal::tessel_put_transition(tessel_text, *texts, number, t, literals);
      fsm_internal::put_when_large(tessel_lines->text.stream(), tessel_text);
    });
  }
  if (!whole && (literals == nullptr || !rows->add(t.post_state, t.actions, *literals))) keep_whole();
  if (whole) {
    kept.push_back(t);
    kept_products.push_back(literals != nullptr ? std::optional<bdd_literal_list>(*literals) : std::nullopt);
  }
}

void FSM_stream::transition(int target, const reaction& r) {
  const bdd condition = r.literals != nullptr ? r.condition : condition_of(*manager, r);
  add_transition(FSM_transition(manager, last_state, target, condition, r.actions), r.literals);
}

void FSM_stream::end_state() {
  if (doc_rows) fsm_internal::put_text(doc_rows->text.stream(), doc_text);
  if (tessel_lines) fsm_internal::put_text(tessel_lines->text.stream(), tessel_text);
  if (!whole && rows->size() > 0) {
    // Every condition is a product: the tree is walked from the rows. The
    // walks that write it find its overlaps on the way.
    fsm_internal::product_tree tree(manager, last_state, static_cast<int>(manager->nb_vars), *rows);
    if (doc_states) hold_diagnostics(doc_states->diagnostics, [&] { tree.put_doc(doc_states->text.stream()); });
    if (oc5_states) hold_diagnostics(oc5_states->diagnostics, [&] { tree.put_oc5(oc5_states->text.stream(), *oc5); });
    hold_diagnostics(*tree_diagnostics, [&] { tree.report_overlaps(); });
    return;
  }
  if (!whole) keep_whole();
  std::unique_ptr<BTree<FSM_dec_node>> tree;
  hold_diagnostics(*tree_diagnostics, [&] { tree = tree_of(manager, last_state, kept, kept_products); });
  if (doc_states) {
    hold_diagnostics(doc_states->diagnostics, [&] {
      fsm_internal::doc_put_state(doc_states->text.stream(), manager, last_state, *tree);
    });
  }
  if (oc5_states) {
    hold_diagnostics(oc5_states->diagnostics, [&] {
      fsm_internal::oc5_put_state(oc5_states->text.stream(), last_state, *tree, *oc5);
    });
  }
  kept.clear();
  kept_products.clear();
}

// Without any transition the machine has no state: no tree is built, and
// the parts of the states taken (state 1 alone) are left out.
void FSM_stream::end_exploration() {
  if (states_number == 0) return;
  assert(states_number == last_state + 1);
  state_0 = tree_of(manager, 0, {}, {});
  tree_diagnostics->put_to(vorlisk::diagnostic_stream());
}

void FSM_stream::put_part(FSM_file& file, part& p) {
  file.append(p.text);
  p.diagnostics.put_to(vorlisk::diagnostic_stream());
}

void FSM_stream::write_doc(FSM_file& file) {
  assert(doc_rows && doc_states);
  const machine_heading m = heading();
  fsm_internal::doc_put_head(file.stream(), m);
  put_part(file, *doc_rows);
  fsm_internal::doc_put_states_heading(file.stream(), m);
  if (states_number > 0) {
    fsm_internal::doc_put_state(file.stream(), manager, 0, *state_0);
    put_part(file, *doc_states);
  }
  fsm_internal::doc_put_end(file.stream());
}

void FSM_stream::write_oc5(FSM_file& file) {
  assert(oc5_states && oc5);
  fsm_internal::oc5_put_head(file.stream(), heading(), *oc5);
  if (states_number > 0) {
    fsm_internal::oc5_put_state(file.stream(), 0, *state_0, *oc5);
    put_part(file, *oc5_states);
  }
  fsm_internal::oc5_put_end(file.stream());
}

void FSM_stream::write_tessel(FSM_file& file) {
  assert(tessel_lines);
  fsm_internal::tessel_put_head(file.stream(), heading());
  put_part(file, *tessel_lines);
  fsm_internal::tessel_put_end(file.stream(), transitions_number);
}
