// The reactions of a state class by class, as records: each input class
// the analysis of the state finds, with the outcome of the reaction under it
// (the latch values after the clock edge and the emitted outputs). The
// reaction of a class is read from the values the analysis found over it
// when the orders allow (every equation after those it reads), and
// evaluated in full otherwise.
#include "b_automaton.h"
#include "b_automaton_class_search.h"
#include "b_automaton_internal.h"

#include "diagnostics.h"
#include "stop_request.h"

#include <algorithm>
#include <string>
#include <utility>

// Inline: every class of a state asks it.
inline bool b_automaton::from_analysed_state(const int* src) const {
  const analysed_state& state = last_state_;
  return state.valid && orders_match_wood() && !orders_.earliest.empty() &&
         std::equal(state.latches.begin(), state.latches.end(), src);
}

void b_automaton::class_outcomes(const int* latches, class_outcome_sink& sink) {
  // The source vector of each reaction: the latches and 2 at every other
  // entry, the literals of a class handed over during the analysis written
  // over it and written back once its record is handed.
  const std::size_t size = value_vector_size();
  std::vector<int>& current = outcome_source_;
  std::vector<int>& next = outcome_next_;
  if (current.size() != size) {
    current.assign(size, 2);
    next.assign(size, 2);
  }
  std::fill(current.begin(), current.end(), 2);
  put_latches(latches, current.data());
  class_outcome record;
  // The outcome is what the reaction wrote into `next`: the latch values and
  // the outputs past them (an output that is a latch output is read from
  // the source vector).
  const auto hand = [&](const bdd& input_class, const bdd_literal_list* literals) {
    record.function = &input_class;
    record.literals = literals;
    record.next_latches = next.data();
    put_emitted_outputs(current.data(), next.data(), record.actions);
    sink.take(record);
  };
  const auto fail = [&] {
    record.function = nullptr;
    record.literals = nullptr;
    record.next_latches = nullptr;
    record.failed = true;
    sink.take(record);
  };

  if (!latch_values_suffice()) {
    // Latch values do not stand for the state: the state is its cube.
    const bdd cube = state_cube(latches);
    const std::list<bdd> classes = old_sensibilite_entrees(cube);
    vorlisk::flush_if_due();
    for (const bdd& input_class : classes) {
      if (vorlisk::stop_here()) return;
      fill_reaction_vector(input_class, cube, current);
      if (evaluation_etat_suivant(current.data(), 1, next.data()) == 0) return fail();
      hand(input_class, nullptr);
    }
    return;
  }

  // The classes handed over while the analysis goes on; their reactions
  // never fail, but after a failure the analysis goes on to its end (its
  // trace is written whole) and no other record is handed.
  bool failed = false;
  class_search_result found;
  if (!dated().plain) {
    found.classes = old_sensibilite_entrees(state_cube(latches));
  } else {
    last_state_.valid = false;
    std::vector<int> values(static_cast<std::size_t>(wood->manager->nb_vars), 2);
    put_latches(latches, values.data());
    const taker_with_values taking = [&](const bdd& input_class, const bdd_literal_list& literals, const int* over) {
      if (failed) return;
      put_class_literals(literals, current.data());
      if (outcome_of_taken_class(current.data(), over, next.data()) == 0) {
        failed = true;
        return fail();
      }
      hand(input_class, &literals);
      clear_class_literals(literals, current.data());
    };
    found = classes_under(std::move(values), &taking);
  }
  if (failed) return;
  vorlisk::flush_if_due();
  // The classes the analysis gives back once it is over, with their
  // literals when they are products.
  const bool with_products = found.products.size() == found.classes.size();
  std::size_t k = 0;
  for (const bdd& input_class : found.classes) {
    if (vorlisk::stop_here()) return;
    const bdd_literal_list* literals = with_products && found.products[k] ? &*found.products[k] : nullptr;
    if (literals != nullptr) {
      fill_reaction_vector(*literals, latches, current);
    } else {
      fill_reaction_vector(input_class, latches, current);
    }
    if (reaction_of_returned_class(found, k++, current.data(), next.data()) == 0) return fail();
    hand(input_class, literals);
  }
}

int b_automaton::reaction_of_returned_class(const class_search_result& found, std::size_t k, int* src, int* dst) {
  const bool known = k < found.starts.size() && found.starts[k] != std::string::npos &&
                     reaction_from_class_values(src, found.values.data() + found.starts[k], dst);
  return known ? 1 : evaluation_etat_suivant(src, 1, dst);
}

int b_automaton::reaction_of_taken_class(int* src, const int* values, int* dst) {
  if (!from_analysed_state(src)) return evaluation_etat_suivant(src, 1, dst);
  const analysed_state& state = last_state_;
  std::copy(state.base.begin(), state.base.end(), dst);  // the constants; the other entries are written next
  for (const int index : state.from_source) dst[index] = src[index];
  for (const int slot : state.examined_slots) dst[slot] = values[slot];
  clock_edge(dst);
  return 1;
}

int b_automaton::outcome_of_taken_class(int* src, const int* values, int* dst) {
  const analysed_state& state = last_state_;
  if (state.outcome.empty() || !from_analysed_state(src)) return reaction_of_taken_class(src, values, dst);
  for (const analysed_state::outcome_entry& e : state.outcome) {
    const std::size_t variable = static_cast<std::size_t>(e.variable);
    const int known = state.base[variable];
    dst[e.entry] = known == analysed_state::varying_mark  ? values[variable]
                   : known == analysed_state::source_mark ? src[variable]
                                                          : known;
  }
  return 1;
}

bool b_automaton::reaction_from_class_values(const int* src, const char* values, int* dst) {
  if (!from_analysed_state(src)) return false;
  // Most variables are equations the state makes constant: the base holds
  // their values, and only the others are copied or written one by one.
  const analysed_state& state = last_state_;
  std::copy(state.base.begin(), state.base.end(), dst);
  for (const int index : state.from_source) dst[index] = src[index];
  for (std::size_t i = 0; i < state.examined_slots.size(); ++i) dst[state.examined_slots[i]] = values[i];
  clock_edge(dst);
  return true;
}

void b_automaton::make_reaction_base(std::size_t count) {
  // One byte by variable: the value of a constant (0 or 1), varying_mark for a
  // varying equation, source_mark for the others.
  analysed_state& state = last_state_;
  state.base.assign(count, analysed_state::source_mark);
  for (const auto& [slot, value] : state.constants)
    state.base[static_cast<std::size_t>(slot)] = static_cast<signed char>(value);
  for (const int slot : state.examined_slots) state.base[static_cast<std::size_t>(slot)] = analysed_state::varying_mark;
  state.from_source.clear();
  for (std::size_t index = 0; index < count; ++index) {
    if (state.base[index] == analysed_state::source_mark) state.from_source.push_back(static_cast<int>(index));
  }

  // The outcome: each latch takes the value its next-state variable has
  // before the clock edge (clock_edge), and each output past the latches
  // keeps its own. Left empty, so that the whole reaction is written, when
  // one of those variables lies past the manager's.
  state.outcome.clear();
  const std::vector<long>& source = orders_.next_source;
  bool within = true;
  const auto add = [&](int entry, long variable) {
    if (variable < 0 || static_cast<std::size_t>(variable) >= count) {
      within = false;
      return;
    }
    state.outcome.push_back({entry, static_cast<int>(variable)});
  };
  for (int k = 0; k < nb_state; ++k)
    add(k, source[static_cast<std::size_t>(k)] >= 0 ? source[static_cast<std::size_t>(k)] : k);
  for (const long i : output_vars_) {
    if (i >= nb_state) add(static_cast<int>(i), i);
  }
  if (!within) state.outcome.clear();
}
