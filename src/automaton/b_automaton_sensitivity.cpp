// Input sensitivity of a state: the split of the input space into classes
// under each of which every equation of the circuit has one value, so that one
// reaction per class describes the whole class.
//
// Each equation is first restricted to the state and to the values of the
// equations the state makes constant (found by three-valued evaluation until
// nothing changes); those equations drop out. The class search
// (b_automaton_class_search.cpp) then splits the input space by the others.
#include "b_automaton.h"
#include "b_automaton_class_search.h"
#include "b_automaton_internal.h"
#include "b_automaton_kept_classes.h"
#include "diagnostics.h"
#include "stop_request.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

using vorlisk::trace_line;

namespace {

// What the analysis of a state found for an equation's slot.
enum slot_status : char { unseen, varying, queued, constant };

// The equations the state (the literals `values`) makes constant, and those
// that become constant once the values of others are known, until nothing
// changes: each is evaluated in early order (`slots`), and again when an
// equation it reads turns constant after it (only a cycle brings that
// about). A constant's value joins the literals unless the variable is a
// latch the state fixes. Returns the status of every slot.
std::vector<char> settle_constants(const Bddexpressionwood& wood, const std::vector<int>& slots,
                                   const std::vector<std::vector<int>>& readers, std::vector<int>& values) {
  bddpp_manager* manager = wood.manager;
  std::vector<char> status(static_cast<std::size_t>(wood.nb_bdd_vars), unseen);
  std::vector<int> again;
  const auto settle = [&](int slot) {
    const int value = manager->Bdd_eval_for_literal(wood.exp_table[slot]->right_member, values.data());
    if (value == 2) {
      status[slot] = varying;
      return;
    }
    status[slot] = constant;
    if (values[slot] == 2) values[slot] = value;
    for (const int reader : readers[slot]) {
      if (status[reader] == varying) {
        status[reader] = queued;
        again.push_back(reader);
      }
    }
  };
  for (const int slot : slots) {
    settle(slot);
    while (!again.empty()) {
      const int reader = again.back();
      again.pop_back();
      settle(reader);
    }
  }
  return status;
}

}  // namespace

std::list<bdd> b_automaton::old_sensibilite_entrees(bdd state) {
  bddpp_manager* manager = wood->manager;
  const dated_circuit& orders = dated();
  // The literals of the state; restricting by a constant leaves a function
  // unchanged. A state that is no product is left to the copy of the wood.
  last_state_.valid = false;
  std::vector<int> values(static_cast<std::size_t>(manager->nb_vars), 2);
  if (!manager->Bdd_is_tautology(state)) {
    if (!orders.plain || manager->Bdd_is_cube(state) == 0) return sensitivity_by_wood_copy(state);
    manager->Bdd_to_literals(state, values.data());
  } else if (!orders.plain) {
    return sensitivity_by_wood_copy(state);
  }
  return classes_under(std::move(values), nullptr).classes;
}

class_search_result b_automaton::classes_under(std::vector<int> values, const taker_with_values* take) {
  bddpp_manager* manager = wood->manager;
  const dated_circuit& orders = dated();
  trace_line("call sensibilite_entrees()");

  std::vector<char> status = settle_constants(*wood, orders.earliest_slots, orders.readers, values);
  bool all_constant = true;
  // The varying equations restricted to the literals; what the reactions
  // from this state start from. The storage is emptied again on the way out.
  std::vector<bdd>& restricted_members = restricted_members_;
  if (restricted_members.size() < status.size()) restricted_members.resize(status.size());
  struct emptied_on_exit {
    std::vector<bdd>& members;
    const std::vector<int>& slots;
    ~emptied_on_exit() {
      for (const int slot : slots) members[static_cast<std::size_t>(slot)] = bdd();
    }
  } emptied{restricted_members, orders.earliest_slots};
  if (orders.layered) {
    last_state_.latches.assign(values.begin(), values.begin() + nb_state);
    last_state_.constants.clear();
    last_state_.varying.clear();
  }
  for (const int slot : orders.earliest_slots) {
    if (status[slot] == constant) {
      if (orders.layered) last_state_.constants.emplace_back(slot, values[slot]);
      continue;
    }
    all_constant = false;
    restricted_members[slot] = restricted(manager, wood->exp_table[slot]->right_member, values);
    if (orders.layered) last_state_.varying.emplace_back(slot, restricted_members[slot]);
  }
  last_state_.valid = orders.layered;
  if (all_constant) {
    // One class, TRUE, with no equation left to value.
    last_state_.examined_slots.clear();
    if (orders.layered) make_reaction_base(static_cast<std::size_t>(manager->nb_vars));
    class_search_result one;
    one.classes.push_back(manager->Bdd_one());
    one.starts.push_back(0);
    if (take != nullptr) one.products.emplace_back(bdd_literal_list());
    return one;
  }

  // The varying equations in late-date order.
  std::vector<examined_equation> order;
  order.reserve(orders.latest.size());
  last_state_.examined_slots.clear();
  for (const int slot : orders.latest) {
    if (status[slot] == constant) continue;
    order.push_back({restricted_members[slot], slot});
    last_state_.examined_slots.push_back(slot);
  }
  if (orders.layered) make_reaction_base(static_cast<std::size_t>(manager->nb_vars));
  const bdd_literal_texts& texts = bdd_literal_texts::kept_for(class_texts_, *manager, ".", "!", "");
  class_search_options options;
  options.resume = resume_after_cut;
  options.products = take != nullptr;
  // The values of the classes serve only their reactions, from layered
  // orders.
  if (take == nullptr || !orders.layered) return search_classes(manager, std::move(order), texts, options);
  options.values_bytes = kept_values_bytes;
  options.take = take;
  if (kept_searches_bytes == 0 || vorlisk::trace_wanted()) {
    return search_classes(manager, std::move(order), texts, options);
  }
  if (!kept_searches_ || kept_searches_->bound() != kept_searches_bytes) {
    kept_searches_ = std::make_shared<kept_classes>(kept_searches_bytes);
  }
  bool again = false;
  if (const kept_search* kept = kept_searches_->find(manager, order, resume_after_cut, again)) {
    return taken_again(*kept, *take);
  }
  if (!again) return search_classes(manager, std::move(order), texts, options);
  kept_search record = kept_classes::started(manager, order, resume_after_cut);
  const class_taker_with_values recording = [&](const bdd& cls, const bdd_literal_list& literals, const int* found) {
    kept_classes::record_taken(record, cls, literals, found);
    (*take)(cls, literals, found);
  };
  options.take = &recording;
  class_search_result result = search_classes(manager, std::move(order), texts, options);
  // A search stopped in the middle has not found every class.
  if (vorlisk::stop_requested()) return result;
  record.result = result;
  kept_searches_->keep(manager, std::move(record));
  return result;
}

class_search_result b_automaton::taken_again(const kept_search& kept, const taker_with_values& take) {
  // The values by variable as the search hands them over, each class's
  // written over those of the class before.
  std::vector<int>& values = kept_taken_values_;
  values.assign(static_cast<std::size_t>(wood->manager->nb_vars), 2);
  bdd_literal_list& literals = kept_taken_literals_;
  const bdd no_function;
  std::size_t next_function = 0;
  const std::uint16_t* codes = kept.codes.data();
  const std::uint16_t* changes = kept.changes.data();
  int* const entries = values.data();
  for (std::size_t c = 0; c < kept.code_counts.size(); ++c) {
    if (vorlisk::stop_here()) break;
    literals.clear();
    for (const std::uint16_t* const end = codes + kept.code_counts[c]; codes != end; ++codes) {
      literals.emplace_back(static_cast<long>(*codes >> 1), static_cast<int>(*codes & 1));
    }
    for (const std::uint16_t* const end = changes + kept.change_counts[c]; changes != end; ++changes) {
      entries[*changes >> 2] = static_cast<int>(*changes & 3);
    }
    const bool with_function = next_function < kept.functions.size() && kept.functions[next_function].first == c;
    take(with_function ? kept.functions[next_function++].second : no_function, literals, entries);
  }
  return kept.result;
}

std::list<bdd> b_automaton::sensitivity_by_wood_copy(bdd state) {
  trace_line("call sensibilite_entrees()");

  bddpp_manager* manager = wood->manager;
  const dated_circuit& orders = dated();
  std::list<bdd> classes;

  {
    Bddexpressionwood copy(*wood, Bddexpressionwood::same_manager);
    copy.reduce_expressions(state);
    if (copy.global_tautology() != 0) {
      classes.push_back(manager->Bdd_one());
    } else {
      // The copy keeps the dates of the wood, so its late-date order is the
      // wood's with the equations the reduction removed left out.
      std::vector<examined_equation> order;
      order.reserve(orders.latest.size());
      for (const int slot : orders.latest) {
        const Bddexpression* e = automaton_equation_at(copy, slot);
        // An equation whose right member is no function of the manager has
        // no value to give.
        if (e == nullptr || slot >= copy.Nb_bdd_vars() || e->right_member.manager_ref() != manager ||
            e->right_member.node() == nullptr) {
          continue;
        }
        order.push_back({e->right_member, automaton_left_index(manager, *e)});
      }
      const bdd_literal_texts texts(*manager, ".", "!", "");
      classes = search_classes(manager, std::move(order), texts, class_search_options()).classes;
    }
  }
  return classes;
}
