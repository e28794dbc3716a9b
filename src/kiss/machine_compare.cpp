// The comparison of two explicit machines by the breadth-first exploration
// of their pairs of states, the witness read back from the pairs, and the
// tables a comparison takes: collected from a stream, moved between
// managers.
#include "machine_compare.h"

#include "bddpp_names.h"
#include "reaction.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

void table_sink::state_begins(int number, const state_value& value) {
  static_cast<void>(number);
  table_.names.push_back(value.name());
  table_.transitions.emplace_back();
}

void table_sink::transition(int target, const reaction& r) {
  const bdd condition = condition_of(*table_.manager, r);
  if (table_.manager->Bdd_is_zero_tautologic(condition) != 0) return;
  table_.transitions.back().push_back({condition, target - 1, r.columns});
}

void table_sink::exploration_ends() {
  const int states = static_cast<int>(table_.names.size());
  for (std::vector<table_transition>& state : table_.transitions) {
    for (table_transition& t : state) {
      if (t.next >= states) t.next = -1;
    }
  }
  table_.complete = table_.fully_specified();
}

bdd function_transfer::operator()(const bdd& f) {
  if (from_.Bdd_is_one_tautologic(f) != 0) return to_.Bdd_one();
  if (from_.Bdd_is_zero_tautologic(f) != 0) return to_.Bdd_zero();
  const auto found = done_.find(f);
  if (found != done_.end()) return found->second;
  const bdd high = (*this)(from_.Bdd_then(f));
  const bdd low = (*this)(from_.Bdd_else(f));
  const long index = index_of_[static_cast<std::size_t>(from_.Bdd_if_index(f))];
  const bdd result = to_.Bdd_ite(to_.Bdd_var_by_index(index), high, low);
  done_.emplace(f, result);
  return result;
}

machine_table transferred(const machine_table& table, bddpp_manager& to, const std::vector<std::string>* names) {
  bddpp_manager& from = *table.manager;
  machine_table out;
  out.manager = &to;
  out.inputs = names != nullptr ? *names : table.inputs;
  out.outputs = table.outputs;
  out.names = table.names;
  out.deterministic = table.deterministic;
  out.complete = table.complete;
  // Only the inputs are read by the conditions.
  std::vector<long> index_of(static_cast<std::size_t>(from.nb_vars), 0);
  for (std::size_t k = 0; k < table.input_vars.size(); ++k) {
    const long index = table.input_vars[k];
    const std::string name = names != nullptr ? escaped_name((*names)[k]) : from.Name_var_by_index(index);
    long there = to.Index_var_by_name(name);
    if (there < 0) {
      to.New_var_last(name);
      there = to.Index_var_by_name(name);
    }
    index_of[static_cast<std::size_t>(index)] = there;
    out.input_vars.push_back(there);
  }
  out.output_vars.assign(table.outputs.size(), -1);
  function_transfer move(from, to, std::move(index_of));
  for (const std::vector<table_transition>& state : table.transitions) {
    out.transitions.emplace_back();
    for (const table_transition& t : state) out.transitions.back().push_back({move(t.condition), t.next, t.outputs});
  }
  return out;
}

namespace {

struct pair_record {
  int first;
  int second;
  std::size_t parent;  // the pair it was reached from; itself for the start pair
  bdd step;            // the inputs that lead there from the parent
};

// One input vector of f (not FALSE), over the inputs of `table`, 0 where f
// leaves an input free.
std::string vector_of(const machine_table& table, const bdd& f, std::vector<int>& values) {
  bddpp_manager& m = *table.manager;
  values.assign(static_cast<std::size_t>(m.nb_vars), 2);
  m.Bdd_OneSat(f.node(), f.link_type(), values.data());
  std::string text;
  for (const long index : table.input_vars) {
    const int v = values[static_cast<std::size_t>(index)];
    text += v == 1 ? '1' : '0';
    values[static_cast<std::size_t>(index)] = v == 1 ? 1 : 0;
  }
  return text;
}

// What `state` emits under the vector `values`; '-' throughout when it
// has no transition there.
std::string outputs_under(const machine_table& table, int state, const std::vector<int>& values,
                          const std::vector<std::size_t>* column, std::size_t width) {
  bddpp_manager& m = *table.manager;
  std::string out(width, '-');
  if (state < 0) return out;
  for (const table_transition& t : table.transitions[static_cast<std::size_t>(state)]) {
    if (m.Bdd_eval_for_literal(t.condition, values.data()) != 1) continue;
    for (std::size_t c = 0; c < width; ++c) out[c] = t.outputs[column != nullptr ? (*column)[c] : c];
    break;
  }
  return out;
}

}  // namespace

comparison compare_machines(const machine_table& first, const machine_table& second,
                            const std::vector<std::size_t>& second_column) {
  bddpp_manager& m = *first.manager;
  comparison result;
  const std::size_t width = first.outputs.size();
  std::vector<pair_record> pairs{{0, 0, 0, m.Bdd_one()}};
  std::unordered_map<std::uint64_t, std::size_t> seen{{0, 0}};
  const auto key = [](int a, int b) {
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32 | static_cast<std::uint32_t>(b);
  };
  if (first.states() == 0 || second.states() == 0) return result;
  for (std::size_t at = 0; at < pairs.size(); ++at) {
    const int p = pairs[at].first;
    const int q = pairs[at].second;
    for (const table_transition& tp : first.transitions[static_cast<std::size_t>(p)]) {
      for (const table_transition& tq : second.transitions[static_cast<std::size_t>(q)]) {
        if (m.Bdds_excl(tp.condition, tq.condition) != 0) continue;
        bool differ = false;
        for (std::size_t c = 0; c < width && !differ; ++c) {
          const char a = tp.outputs[c];
          const char b = tq.outputs[second_column[c]];
          differ = a != '-' && b != '-' && a != b;
        }
        const bdd both = m.Bdd_and(tp.condition, tq.condition);
        if (differ) {
          // The sequence back to the start pair, then forward.
          std::vector<std::pair<std::size_t, bdd>> steps{{at, both}};
          for (std::size_t k = at; k != 0; k = pairs[k].parent) steps.emplace_back(pairs[k].parent, pairs[k].step);
          std::reverse(steps.begin(), steps.end());
          std::vector<int> values;
          for (const auto& [from, condition] : steps) {
            witness_step w;
            w.inputs = vector_of(first, condition, values);
            w.first_outputs = outputs_under(first, pairs[from].first, values, nullptr, width);
            w.second_outputs = outputs_under(second, pairs[from].second, values, &second_column, width);
            result.witness.push_back(std::move(w));
          }
          result.differ = true;
          result.pairs = pairs.size();
          return result;
        }
        if (tp.next < 0 || tq.next < 0) continue;
        const auto [where, fresh] = seen.emplace(key(tp.next, tq.next), pairs.size());
        if (fresh) pairs.push_back({tp.next, tq.next, at, both});
        static_cast<void>(where);
      }
    }
  }
  result.pairs = pairs.size();
  return result;
}
