// Inputs, transitions and the machine: construction, accessors, comparisons.
#include "FSM.h"
#include "FSM_sections.h"
#include "FSM_tree_internal.h"
#include "diagnostics.h"

#include <algorithm>
#include <climits>
#include <utility>

using fsm_internal::handle_of;

namespace {

// The handle itself when it belongs to `manager`, an empty handle otherwise.
bdd kept_handle(const bdd& f, const bddpp_manager* manager) { return handle_of(f, manager) ? f : bdd(); }

// Within one manager, equivalence of the two functions; handles the manager
// cannot compare (empty ones) are equivalent only when identical.
bool equivalent(bddpp_manager* manager, const bdd& f, const bdd& g) {
  if (handle_of(f, manager) && handle_of(g, manager)) return manager->Bdd_equiv(f, g) != 0;
  return f == g;
}

// Highest state number used by a transition, plus one; 0 without transitions.
// A number that cannot be raised by one (INT_MAX) is not counted.
int count_states(const std::vector<FSM_transition>& transitions) {
  int states = 0;
  for (const FSM_transition& t : transitions) {
    for (const int s : {t.pre_state, t.post_state}) {
      if (s >= states && s < INT_MAX) states = s + 1;
    }
  }
  return states;
}

}  // namespace

namespace fsm_internal {

machine_heading heading_of(const FSM& m) {
  return {m.manager,       m.name,          m.inputs,     m.actions, m.vars_number, m.transitions_number,
          m.states_number, m.initial_state, m.final_state};
}

std::string readable_sop(bddpp_manager* manager, const bdd& f) {
  if (!handle_of(f, manager)) return std::string();
  return manager->Print_sop_to_String("+", ".", "!", "", f, 1);
}

template <class Make>
const std::string& transition_texts::kept(table& texts, const bdd& f, bool keepable, Make make) {
  if (!keepable || !texts.keep) {
    texts.scratch = make();
    return texts.scratch;
  }
  const auto found = texts.known.find(f);
  if (found != texts.known.end()) {
    ++texts.hits;
    return found->second;
  }
  // Up to a bound; a machine whose texts rarely repeat stops keeping them.
  if (texts.known.size() >= (std::size_t{1} << 14)) {
    texts.keep = 2 * texts.hits >= texts.known.size();
    texts.known.clear();
    texts.hits = 0;
    if (!texts.keep) return kept(texts, f, keepable, make);
  }
  return texts.known.emplace(f, make()).first->second;
}

std::string transition_texts::sop_text(const bdd& f, const char* or_sep, const char* and_sep, const char* not_open,
                                       bool keep) {
  // A product of literals is its own cover: its text is that of its literals.
  std::vector<std::pair<long, int>> literals;
  if (f.node() != manager_->one_node && manager_->Bdd_cube_literal_list(f, literals)) {
    return manager_->Print_literals_to_String(and_sep, not_open, "", literals);
  }
  if (!(cover_of_ == f)) {
    cover_of_ = bdd();
    cover_.clear();
    manager_->Bdd_sop(f, cover_, 1);
    if (keep) cover_of_ = f;
  } else if (!keep) {
    cover_of_ = bdd();
  }
  std::string text;
  if (cover_.empty()) text = "0";
  bool first = true;
  for (const bdd& cube : cover_) {
    if (!first) text += or_sep;
    first = false;
    text += manager_->Print_product_to_String(and_sep, not_open, "", cube);
  }
  if (cover_of_.node() == nullptr) cover_.clear();
  return text;
}

const std::string& transition_texts::readable(const FSM_transition& t, bool condition) {
  static const std::string none;
  const bdd& f = condition ? t.expression_trans : t.actions;
  // Only the texts of functions of the machine's manager are kept.
  const bool ours = t.manager == manager_;
  if (ours && !handle_of(f, manager_)) return none;
  return kept(condition ? readable_ : readable_actions_, f, ours, [&] {
    if (condition && share_covers_ && ours) return sop_text(f, "+", ".", "!", true);
    return readable_sop(t.manager, f);
  });
}

const std::string& transition_texts::label(const bdd& condition) {
  static const std::string none = "\"\"";
  if (!handle_of(condition, manager_)) return none;
  const std::string& text = kept(label_, condition, true, [&] {
    if (manager_->Bdd_is_tautology(condition, 1)) return std::string("\"tick\"");
    if (share_covers_) return "\"" + sop_text(condition, " or ", " and ", "not ", false) + "\"";
    return "\"" + manager_->Print_sop_to_String(" or ", " and ", "not ", "", condition, 1) + "\"";
  });
  // A cover kept for a label found already made goes.
  if (cover_of_.node() != nullptr) {
    cover_of_ = bdd();
    cover_.clear();
  }
  return text;
}

// A product's sum of products is its literals; TRUE has its own text.
void transition_texts::put_readable(std::string& text, const bdd_literal_list& literals) {
  if (literals.empty()) {
    if (readable_true_.empty()) readable_true_ = readable_sop(manager_, manager_->Bdd_one());
    text += readable_true_;
    return;
  }
  readable_literals().put(text, literals);
}

void transition_texts::put_readable(std::string& text, const FSM_transition& t, const bdd_literal_list* literals) {
  if (literals != nullptr) {
    put_readable(text, *literals);
  } else {
    text += readable(t, true);
  }
}

void transition_texts::put_label(std::string& text, const FSM_transition& t, const bdd_literal_list* literals) {
  if (literals != nullptr) {
    put_label(text, *literals);
  } else {
    text += label(t.expression_trans);
  }
}

const bdd_literal_texts& transition_texts::readable_literals() {
  return bdd_literal_texts::kept_for(readable_literals_, *manager_, ".", "!", "");
}

const bdd_literal_texts& transition_texts::label_literals() {
  return bdd_literal_texts::kept_for(label_literals_, *manager_, " and ", "not ", "");
}

void transition_texts::put_label(std::string& text, const bdd_literal_list& literals) {
  if (literals.empty()) {
    text += "\"tick\"";
    return;
  }
  text += '"';
  label_literals().put(text, literals);
  text += '"';
}

const std::string& transition_texts::emitted(const FSM_transition& t) {
  static const std::string none;
  const bool ours = t.manager == manager_;
  if (ours && !handle_of(t.actions, manager_)) return none;
  return kept(emitted_, t.actions, ours, [&] {
    std::string text;
    for (const long k : t.get_ident_actions_list(static_cast<int>(actions_.size()), actions_.data())) {
      text += std::to_string(k);
      text += ' ';
    }
    return text;
  });
}

}  // namespace fsm_internal

// --- inputs --------------------------------------------------------------------

const char* type_input_word(FSM_type_input type) {
  switch (type) {
    case undefined_input:
      return "undefined";
    case pure_input:
      return "pure";
    case bool_input:
      return "bool";
    case integer_input:
      return "integer";
  }
  return "";
}

FSM_input::FSM_input(FSM_type_input type, const std::string& name) : type(type), name(name) {}

bool operator==(const FSM_input& a, const FSM_input& b) { return a.type == b.type && a.name == b.name; }

bool operator!=(const FSM_input& a, const FSM_input& b) { return !(a == b); }

std::ostream& operator<<(std::ostream& os, const FSM_input& input) {
  return os << "(" << type_input_word(input.type) << "," << input.name << ")";
}

// --- transitions -----------------------------------------------------------------

FSM_transition::FSM_transition(bddpp_manager* manager, int from, int to, bdd condition, bdd actions)
    : manager(manager),
      pre_state(from),
      post_state(to),
      expression_trans(kept_handle(condition, manager)),
      actions(kept_handle(actions, manager)) {}

FSM_transition::FSM_transition(const FSM_transition& other)
    : manager(other.manager),
      pre_state(other.pre_state),
      post_state(other.post_state),
      expression_trans(kept_handle(other.expression_trans, other.manager)),
      actions(kept_handle(other.actions, other.manager)) {}

FSM_transition& FSM_transition::operator=(const FSM_transition& other) {
  manager = other.manager;
  pre_state = other.pre_state;
  post_state = other.post_state;
  expression_trans = kept_handle(other.expression_trans, other.manager);
  actions = kept_handle(other.actions, other.manager);
  return *this;
}

std::list<long> FSM_transition::get_ident_actions_list(int n, const std::string* names) const {
  std::list<long> emitted;
  if (names == nullptr || !handle_of(actions, manager)) return emitted;
  for (int k = 0; k < n; ++k) {
    const long index = manager->Index_var_by_name(names[k]);
    if (index >= 0 && manager->Variable_awaited(actions, index)) emitted.push_back(k);
  }
  return emitted;
}

bool operator==(const FSM_transition& a, const FSM_transition& b) {
  const bool same_numbers = a.pre_state == b.pre_state && a.post_state == b.post_state;
  if (a.manager == nullptr) return b.manager == nullptr && same_numbers;
  return a.manager == b.manager && same_numbers && equivalent(a.manager, a.expression_trans, b.expression_trans) &&
         equivalent(a.manager, a.actions, b.actions);
}

bool operator!=(const FSM_transition& a, const FSM_transition& b) { return !(a == b); }

std::ostream& operator<<(std::ostream& os, const FSM_transition& t) {
  return os << "(" << t.pre_state << "," << t.post_state << ","
            << fsm_internal::readable_sop(t.manager, t.expression_trans) << ","
            << fsm_internal::readable_sop(t.manager, t.actions) << ")";
}

// --- the machine -----------------------------------------------------------------

FSM::FSM(bddpp_manager* manager, std::string name, int initial, int final, const std::list<FSM_input>& inputs,
         const std::list<std::string>& actions, const std::list<FSM_transition>& transitions)
    : manager(manager),
      name(std::move(name)),
      inputs_number(static_cast<int>(inputs.size())),
      inputs(array_convert(inputs)),
      vars_number(manager != nullptr ? static_cast<int>(manager->nb_vars) : 0),
      transitions_number(static_cast<int>(transitions.size())),
      transitions(array_convert(transitions)),
      states_number(count_states(this->transitions)),
      initial_state(initial),
      final_state(final),
      actions_number(static_cast<int>(actions.size())),
      actions(array_convert(actions)) {
  conditions.reserve(this->transitions.size());
  for (const FSM_transition& t : this->transitions) conditions.push_back(t.expression_trans);
  build_decision_trees();
}

void FSM::build_decision_trees() {
  // Outgoing transitions of each state, in transition order.
  std::vector<std::vector<const FSM_transition*>> outgoing(states_number);
  for (const FSM_transition& t : transitions) {
    if (t.pre_state >= 0 && t.pre_state < states_number) outgoing[t.pre_state].push_back(&t);
  }
  decision_trees.reserve(states_number);
  for (int s = 0; s < states_number; ++s) {
    decision_trees.emplace_back(fsm_internal::state_decision_tree(manager, s, vars_number, outgoing[s]));
  }
}

std::string FSM::get_action(int i) const {
  if (i < 0 || i >= actions_number) {
    return vorlisk::report_line("ERREUR D'ACCES DANS 'get_action'", std::string("?"));
  }
  return actions[i];
}

std::string FSM::get_input(int i) const {
  if (i < 0 || i >= inputs_number) {
    return vorlisk::report_line("ERREUR D'ACCES DANS 'get_inputs'", std::string("?"));
  }
  return inputs[i].name;
}

BTree<FSM_dec_node>* FSM::get_decision_tree_state(int i) const {
  if (i < 0 || i >= states_number) {
    vorlisk::report_line("ERREUR D'ACCES DANS 'FSM::get_decision_tree_state()'");
    return states_number > 0 ? decision_trees[0].get() : nullptr;
  }
  return decision_trees[i].get();
}
