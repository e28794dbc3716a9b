// The machine written state by state: its parts spooled while the states
// come, its files assembled once the exploration is over.
#include "FSM_stream.h"
#include "FSM_held_diagnostics.h"
#include "FSM_part_writer.h"
#include "FSM_sections.h"
#include "FSM_tree_internal.h"
#include "diagnostics.h"

#include <cassert>
#include <climits>
#include <utility>

using fsm_internal::capture_diagnostics;
using fsm_internal::hold_diagnostics;
using fsm_internal::hold_diagnostics_now;
using fsm_internal::machine_heading;

namespace {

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
  // The listing's text of a condition is made just before its label.
  texts->share_covers(doc_rows && tessel_lines);
  if (doc_rows || oc5_states || tessel_lines) {
    const auto text = [](const std::unique_ptr<part>& p) { return p ? &p->text : nullptr; };
    const auto diagnostics = [](const std::unique_ptr<part>& p) { return p ? &p->diagnostics : nullptr; };
    writer = std::make_unique<fsm_internal::part_writer>(
        this->manager,
        fsm_internal::part_writer::spools{text(doc_rows), text(tessel_lines), text(doc_states), diagnostics(doc_states),
                                          text(oc5_states), diagnostics(oc5_states)},
        oc5.get());
  }
}

FSM_stream::~FSM_stream() = default;

fsm_internal::machine_heading FSM_stream::heading() const {
  const int vars_number = manager != nullptr ? static_cast<int>(manager->nb_vars) : 0;
  return {manager, name, inputs, actions, vars_number, transitions_number, states_number, initial_state, final_state};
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
  if (writer && !writer->started() && number >= thread_from) start_writer();
  if (doc_rows || tessel_lines) {
    // One look at the clock for both files: their texts are held at once.
    vorlisk::flush_if_due();
    if (writer->started()) {
      writer->add(
          number, t, *texts, literals, [](FSM_spool& held, auto work) { hold_diagnostics_now(held, work); },
          doc_rows ? &doc_rows->diagnostics : nullptr, tessel_lines ? &tessel_lines->diagnostics : nullptr);
    } else {
      if (doc_rows) {
        hold_diagnostics_now(doc_rows->diagnostics, [&] {
          fsm_internal::doc_put_transition(doc_text, number, t, *texts, literals);
          fsm_internal::put_when_large(doc_rows->text.stream(), doc_text);
        });
      }
      if (tessel_lines) {
        hold_diagnostics_now(tessel_lines->diagnostics, [&] {
          fsm_internal::tessel_put_transition(tessel_text, *texts, number, t, literals);
          fsm_internal::put_when_large(tessel_lines->text.stream(), tessel_text);
        });
      }
    }
  }
  if (!whole && (literals == nullptr || !rows->add(t.post_state, t.actions, *literals))) keep_whole();
  if (whole) {
    kept.push_back(t);
    kept_products.push_back(literals != nullptr ? std::optional<bdd_literal_list>(*literals) : std::nullopt);
  }
}

void FSM_stream::start_writer() {
  put_texts();
  writer->start();
}

void FSM_stream::put_texts() {
  if (doc_rows) fsm_internal::put_text(doc_rows->text.stream(), doc_text);
  if (tessel_lines) fsm_internal::put_text(tessel_lines->text.stream(), tessel_text);
}

void FSM_stream::finish_parts() {
  if (!writer) return;
  writer->finish();
  put_texts();
}

void FSM_stream::transition(int target, const reaction& r) {
  const bdd condition = r.literals != nullptr ? r.condition : condition_of(*manager, r);
  add_transition(FSM_transition(manager, last_state, target, condition, r.actions), r.literals);
}

void FSM_stream::end_state() {
  if (!whole && rows->size() > 0) {
    if (writer && writer->writes_trees()) {
      // Every condition is a product: the writer writes the tree from the
      // rows and the texts of their actions, made here; on its thread once
      // it has started, else at once.
      const std::vector<bdd> actions = rows->take_actions();
      fsm_internal::product_tree_texts tree_texts = fsm_internal::make_product_tree_texts(
          manager, actions, doc_states != nullptr, oc5_states ? oc5.get() : nullptr, capture_diagnostics);
      const int vars_number = static_cast<int>(manager->nb_vars);
      if (writer->started()) {
        writer->add_tree(last_state, vars_number, std::move(rows), std::move(tree_texts));
        rows = writer->spare_rows();
        report_written_overlaps();
        return;
      }
      const std::vector<std::pair<int, int>> overlaps =
          writer->write_tree_now(last_state, vars_number, *rows, std::move(tree_texts));
      if (!overlaps.empty()) {
        hold_diagnostics(*tree_diagnostics, [&] {
          for (const auto& [target, previous] : overlaps) fsm_internal::report_overlap(last_state, target, previous);
        });
      }
      return;
    }
    // The walks that write it find its overlaps on the way.
    fsm_internal::product_tree tree(manager, last_state, static_cast<int>(manager->nb_vars), *rows);
    if (doc_states) hold_diagnostics(doc_states->diagnostics, [&] { tree.put_doc(doc_states->text.stream()); });
    if (oc5_states) hold_diagnostics(oc5_states->diagnostics, [&] { tree.put_oc5(oc5_states->text.stream(), *oc5); });
    hold_diagnostics(*tree_diagnostics, [&] { tree.report_overlaps(); });
    return;
  }
  // The tree is built here: what the thread writes into the same spools
  // comes first.
  if (writer && writer->started() && writer->writes_trees()) {
    writer->drain();
    report_written_overlaps();
  }
  if (!whole) keep_whole();
  std::unique_ptr<BTree<FSM_dec_node>> tree;
  hold_diagnostics(*tree_diagnostics, [&] { tree = tree_of(manager, last_state, kept, kept_products); });
  if (doc_states) {
    hold_diagnostics(doc_states->diagnostics,
                     [&] { fsm_internal::doc_put_state(doc_states->text.stream(), manager, last_state, *tree); });
  }
  if (oc5_states) {
    hold_diagnostics(oc5_states->diagnostics,
                     [&] { fsm_internal::oc5_put_state(oc5_states->text.stream(), last_state, *tree, *oc5); });
  }
  kept.clear();
  kept_products.clear();
}

// Without any transition the machine has no state: no tree is built, and
// the parts of the states taken (state 1 alone) are left out.
void FSM_stream::end_exploration() {
  if (writer) {
    finish_parts();
    report_written_overlaps();
  }
  if (states_number == 0) return;
  assert(states_number == last_state + 1);
  state_0 = tree_of(manager, 0, {}, {});
  tree_diagnostics->put_to(vorlisk::diagnostic_stream());
}

void FSM_stream::report_written_overlaps() {
  writer->take_overlaps([&](int state, const std::vector<std::pair<int, int>>& overlaps) {
    hold_diagnostics(*tree_diagnostics, [&] {
      for (const auto& [target, previous] : overlaps) fsm_internal::report_overlap(state, target, previous);
    });
  });
}

void FSM_stream::put_part(FSM_file& file, part& p) {
  file.append(p.text);
  p.diagnostics.put_to(vorlisk::diagnostic_stream());
}

void FSM_stream::write_doc(FSM_file& file) {
  assert(doc_rows && doc_states);
  finish_parts();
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
  finish_parts();
  fsm_internal::tessel_put_head(file.stream(), heading());
  put_part(file, *tessel_lines);
  fsm_internal::tessel_put_end(file.stream(), transitions_number);
}
