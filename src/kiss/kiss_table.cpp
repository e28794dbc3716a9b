// The machine of a state table: the reactions of each state made from its
// rows, overlaps merged or reported, the states renumbered breadth first,
// and the machine handed down the machine stream.
#include "kiss_machine.h"

#include "bddpp_isop.h"
#include "bddpp_names.h"
#include "diagnostics.h"
#include "machine_stream.h"
#include "reaction.h"

#include <algorithm>
#include <map>
#include <tuple>
#include <utility>

namespace {

// One part of a state's input space with one reaction, and the line of the
// row it comes from.
struct region {
  bdd condition;
  int next;
  std::string outputs;
  std::size_t line;
};

// Whether two reactions agree: successors equal or one unspecified, and no
// output 0 in one and 1 in the other.
bool agree(int next_a, const std::string& outputs_a, int next_b, const std::string& outputs_b) {
  if (next_a >= 0 && next_b >= 0 && next_a != next_b) return false;
  for (std::size_t c = 0; c < outputs_a.size(); ++c) {
    if (outputs_a[c] != '-' && outputs_b[c] != '-' && outputs_a[c] != outputs_b[c]) return false;
  }
  return true;
}

// Where both agree: each output specified by one of them.
std::string merged_outputs(const std::string& a, const std::string& b) {
  std::string merged = a;
  for (std::size_t c = 0; c < merged.size(); ++c) {
    if (merged[c] == '-') merged[c] = b[c];
  }
  return merged;
}

// A few cubes of f as input cubes of the table ("1-0"), for the messages.
std::string cubes_text(bddpp_manager& m, const bdd& f, const std::vector<long>& input_vars) {
  const std::vector<bdd_isop_cube> cubes = Bdd_isop(m, f);
  std::string text;
  constexpr std::size_t shown = 4;
  for (std::size_t k = 0; k < cubes.size() && k < shown; ++k) {
    std::string cube(input_vars.size(), '-');
    for (const bdd_isop_literal& literal : cubes[k]) {
      for (std::size_t c = 0; c < input_vars.size(); ++c) {
        if (input_vars[c] == literal.index) cube[c] = literal.value == 1 ? '1' : '0';
      }
    }
    if (!text.empty()) text += ' ';
    text += cube.empty() ? std::string("(any)") : cube;
  }
  if (cubes.size() > shown) text += " and " + std::to_string(cubes.size() - shown) + " more cubes";
  return text;
}

std::string message_place(const kiss_file& file, std::size_t line) {
  return file.file_name + ":" + std::to_string(line) + ": ";
}

}  // namespace

bool machine_table::fully_specified() const {
  for (const std::vector<table_transition>& state : transitions) {
    bdd covered = manager->Bdd_zero();
    for (const table_transition& t : state) {
      if (t.next < 0 || t.outputs.find('-') != std::string::npos) return false;
      covered = manager->Bdd_or(covered, t.condition);
    }
    if (manager->Bdd_is_one_tautologic(covered) == 0) return false;
  }
  return true;
}

machine_table make_machine_table(const kiss_file& file, bddpp_manager& manager) {
  machine_table table;
  table.manager = &manager;
  table.inputs = file.inputs;
  table.outputs = file.outputs;
  const auto variable = [&](const std::string& name) {
    const std::string escaped = escaped_name(name);
    long index = manager.Index_var_by_name(escaped);
    if (index < 0) {
      manager.New_var_last(escaped);
      index = manager.Index_var_by_name(escaped);
    }
    return index;
  };
  for (const std::string& name : file.inputs) table.input_vars.push_back(variable(name));
  for (const std::string& name : file.outputs) table.output_vars.push_back(variable(name));

  // The rows of each state, in the order of the file; a row of `*` is a
  // row of every state.
  const std::size_t n = file.states.size();
  std::vector<std::vector<const kiss_row*>> rows_of(n);
  for (const kiss_row& r : file.rows) {
    for (std::size_t s = 0; s < n; ++s) {
      if (r.present < 0 || static_cast<std::size_t>(r.present) == s) rows_of[s].push_back(&r);
    }
  }
  table.names = file.states;
  table.transitions.resize(n);
  std::vector<char> nondeterministic(n, 0);
  std::vector<region> regions;
  std::vector<region> made;
  for (std::size_t s = 0; s < n; ++s) {
    regions.clear();
    for (const kiss_row* r : rows_of[s]) {
      bdd_literal_list literals;
      for (std::size_t c = 0; c < r->inputs.size(); ++c) {
        if (r->inputs[c] != '-') literals.emplace_back(table.input_vars[c], r->inputs[c] == '1' ? 1 : 0);
      }
      std::sort(literals.begin(), literals.end());
      const bdd cube = manager.Bdd_cube_from_literals(literals);
      bdd rest = cube;
      made.clear();
      for (region& g : regions) {
        const bdd overlap = manager.Bdd_and(g.condition, cube);
        if (manager.Bdd_is_zero_tautologic(overlap) != 0) continue;
        if (agree(g.next, g.outputs, r->next, r->outputs)) {
          made.push_back({overlap, g.next >= 0 ? g.next : r->next, merged_outputs(g.outputs, r->outputs), g.line});
          g.condition = manager.Bdd_and(g.condition, manager.Bdd_not(cube));
          rest = manager.Bdd_and(rest, manager.Bdd_not(overlap));
        } else {
          // Both reactions stay where the rows overlap.
          nondeterministic[s] = 1;
          const bool other_successor = g.next >= 0 && r->next >= 0 && g.next != r->next;
          vorlisk::report_line(message_place(file, r->line) + "nondeterministic: in state " + file.states[s] +
                               " this row overlaps the row of line " + std::to_string(g.line) + " with " +
                               (other_successor ? "another successor" : "other outputs") + ", under the inputs " +
                               cubes_text(manager, overlap, table.input_vars));
        }
      }
      regions.erase(std::remove_if(regions.begin(), regions.end(),
                                   [&](const region& g) { return manager.Bdd_is_zero_tautologic(g.condition) != 0; }),
                    regions.end());
      for (region& g : made) regions.push_back(std::move(g));
      if (manager.Bdd_is_zero_tautologic(rest) == 0) regions.push_back({rest, r->next, r->outputs, r->line});
    }
    bdd covered = manager.Bdd_zero();
    for (const region& g : regions) covered = manager.Bdd_or(covered, g.condition);
    if (manager.Bdd_is_one_tautologic(covered) == 0) {
      const std::size_t line = rows_of[s].empty() ? file.named_at[s] : rows_of[s].front()->line;
      vorlisk::report_line(message_place(file, line) + "unspecified: state " + file.states[s] +
                           " has no transition under the inputs " +
                           cubes_text(manager, manager.Bdd_not(covered), table.input_vars));
    }
    // One transition per (successor, outputs).
    std::map<std::pair<int, std::string>, std::size_t> position;
    for (const region& g : regions) {
      const auto [where, fresh] = position.emplace(std::make_pair(g.next, g.outputs), table.transitions[s].size());
      if (fresh) {
        table.transitions[s].push_back({g.condition, g.next, g.outputs});
      } else {
        bdd& condition = table.transitions[s][where->second].condition;
        condition = manager.Bdd_or(condition, g.condition);
      }
    }
  }
  // The reset state first, then breadth first.
  if (file.reset != 0) {
    const std::size_t reset = static_cast<std::size_t>(file.reset);
    std::vector<int> moved(n);
    for (std::size_t s = 0; s < n; ++s) moved[s] = static_cast<int>(s == 0 ? reset : s == reset ? 0 : s);
    std::swap(table.names[0], table.names[reset]);
    std::swap(table.transitions[0], table.transitions[reset]);
    std::swap(nondeterministic[0], nondeterministic[reset]);
    for (std::vector<table_transition>& state : table.transitions) {
      for (table_transition& t : state) {
        if (t.next >= 0) t.next = moved[static_cast<std::size_t>(t.next)];
      }
    }
  }
  std::vector<int> order;
  table = renumbered(std::move(table), &order);
  table.deterministic = true;
  for (const int old : order) {
    if (nondeterministic[static_cast<std::size_t>(old)] != 0) table.deterministic = false;
  }
  table.complete = table.deterministic && table.fully_specified();
  return table;
}

machine_table renumbered(machine_table&& table, std::vector<int>* order) {
  bddpp_manager& m = *table.manager;
  const std::size_t n = table.states();
  const auto name_of = [&](int state) -> const std::string& {
    static const std::string any = "*";
    return state < 0 ? any : table.names[static_cast<std::size_t>(state)];
  };
  std::vector<std::vector<table_transition>> sorted(n);
  for (std::size_t s = 0; s < n; ++s) {
    std::vector<table_transition>& out = sorted[s];
    for (table_transition& t : table.transitions[s]) {
      const auto same = std::find_if(out.begin(), out.end(), [&](const table_transition& u) {
        return u.next == t.next && u.outputs == t.outputs;
      });
      if (same == out.end()) {
        out.push_back(std::move(t));
      } else {
        same->condition = m.Bdd_or(same->condition, t.condition);
      }
    }
    std::stable_sort(out.begin(), out.end(), [&](const table_transition& a, const table_transition& b) {
      return compact_precedes(name_of(a.next), a.outputs, name_of(b.next), b.outputs);
    });
  }
  breadth_first_order numbers(n, 0);
  machine_table result;
  result.manager = table.manager;
  result.owned = std::move(table.owned);
  result.inputs = std::move(table.inputs);
  result.outputs = std::move(table.outputs);
  result.input_vars = std::move(table.input_vars);
  result.output_vars = std::move(table.output_vars);
  result.deterministic = table.deterministic;
  result.complete = table.complete;
  std::vector<std::size_t> taken;
  for (std::size_t s = 0; numbers.next(s);) {
    taken.push_back(s);
    for (const table_transition& t : sorted[s]) {
      if (t.next >= 0) numbers.number_of(static_cast<std::size_t>(t.next));
    }
  }
  for (const std::size_t s : taken) {
    result.names.push_back(table.names[s]);
    std::vector<table_transition> out = std::move(sorted[s]);
    for (table_transition& t : out) {
      if (t.next >= 0) t.next = numbers.number_of(static_cast<std::size_t>(t.next)) - 1;
    }
    result.transitions.push_back(std::move(out));
    if (order != nullptr) order->push_back(static_cast<int>(s));
  }
  // The handles of the states left out go before the manager moves on.
  sorted.clear();
  table.transitions.clear();
  return result;
}

void stream_machine(const machine_table& table, machine_sink& sink, std::size_t max_states, std::size_t* found,
                    std::size_t* left) {
  bddpp_manager& m = *table.manager;
  const std::size_t n = table.states();
  const int any = static_cast<int>(n) + 1;
  const state_value any_value = state_value::named("*");
  std::vector<state_value> values;
  for (const std::string& name : table.names) values.push_back(state_value::named(name));
  // The actions of each outputs text, made once.
  std::map<std::string, bdd> actions_of;
  const auto actions = [&](const std::string& outputs) -> const bdd& {
    auto [where, fresh] = actions_of.emplace(outputs, bdd{});
    if (fresh) {
      bdd_literal_list emitted;
      for (std::size_t c = 0; c < outputs.size(); ++c) {
        if (outputs[c] == '1' && table.output_vars[c] >= 0) emitted.emplace_back(table.output_vars[c], 1);
      }
      std::sort(emitted.begin(), emitted.end());
      where->second = emitted.empty() ? m.Bdd_zero() : m.Bdd_cube_from_literals(emitted);
    }
    return where->second;
  };
  std::size_t numbered = n == 0 ? 0 : 1;
  std::size_t taken = 0;
  reaction r;
  for (; taken < n; ++taken) {
    if (max_states > 0 && numbered > max_states) break;
    sink.state_begins(static_cast<int>(taken + 1), values[taken]);
    for (const table_transition& t : table.transitions[taken]) {
      r.next = t.next >= 0 ? values[static_cast<std::size_t>(t.next)] : any_value;
      r.condition = t.condition;
      r.actions = actions(t.outputs);
      r.columns = t.outputs;
      if (t.next >= 0) numbered = std::max(numbered, static_cast<std::size_t>(t.next) + 1);
      sink.transition(t.next >= 0 ? t.next + 1 : any, r);
    }
    sink.state_ends();
  }
  if (taken < numbered) {
    for (std::size_t s = taken; s < numbered; ++s) {
      sink.state_begins(static_cast<int>(s + 1), values[s]);
      sink.state_ends();
    }
    sink.machine_cut(numbered, numbered - taken, 0);
    if (found != nullptr) *found = numbered;
    if (left != nullptr) *left = numbered - taken;
  }
  sink.exploration_ends();
}
