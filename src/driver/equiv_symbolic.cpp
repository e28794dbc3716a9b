// Two circuits compared on diagrams, for machines too large to list: the
// product of their latches explored breadth first by image steps, the
// outputs compared on each new layer of states, the witness read back from
// the layers.
//
// Each circuit's next-state and output functions are composed from its
// equations into functions of its latches and inputs, in its own manager,
// then moved into the manager of the product: the inputs first, shared by
// name, then each latch's current and next values side by side, the
// latches of the other circuit after the design's latch of the same name
// when there is one. The transition relation is the list of the latches'
// relations (next = function); an image step conjoins them with the layer
// one after the other and quantifies each current value and input after
// the last relation that reads it.
#include "equiv.h"

#include "Bddexpression.h"
#include "b_automaton.h"
#include "b_automaton_reach.h"
#include "bddpp_compose.h"
#include "bddpp_names.h"
#include "diagnostics.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vorlisk {

namespace {

// What the product reads of one circuit, in its own manager.
struct composed_circuit {
  std::vector<std::string> latch_names;  // escaped, by latch
  std::vector<int> initial;              // by latch: 0 or 1
  std::vector<bdd> next;                 // by latch: its next value, over latches and inputs
  std::vector<std::string> outputs;      // as written, in the circuit's order
  std::vector<bdd> output_functions;     // by output
  std::vector<std::string> inputs;       // escaped
};

composed_circuit compose_circuit(b_automaton& automaton) {
  bddpp_manager& m = *automaton.manager_associe();
  composed_circuit c;
  bdd_composer composer(m);
  const Bddexpressionwood& wood = *automaton.wood;
  for (const int slot : wood.earliest_sort()) {
    if (slot < 0 || static_cast<std::size_t>(slot) >= wood.exp_table.size()) continue;
    const Bddexpression* e = wood.exp_table[static_cast<std::size_t>(slot)].get();
    if (e == nullptr || e->abstraction != 0) continue;
    const long defined = m.Bdd_if_index(e->left_member);
    composer.substitute(defined, composer.compose(e->right_member));
  }
  const auto value_of = [&](const std::string& name) {
    const long index = m.Index_var_by_name(name);
    return composer.compose(m.Bdd_var_by_index(index));
  };
  for (int k = 0; k < automaton.nb_state_vars(); ++k) {
    c.latch_names.push_back(automaton.state_var_names[static_cast<std::size_t>(k)]);
    const std::size_t at = static_cast<std::size_t>(k);
    c.initial.push_back(at < automaton.initial_values.size() && automaton.initial_values[at] == 1 ? 1 : 0);
    c.next.push_back(value_of(automaton.next_state_var_names[at]));
  }
  const std::vector<std::string> outputs =
      automaton.output_order.empty() ? automaton.output_names : automaton.output_order;
  for (const std::string& name : outputs) {
    c.outputs.push_back(written_name(name));
    c.output_functions.push_back(value_of(name));
  }
  c.inputs = automaton.input_order.empty() ? automaton.input_names : automaton.input_order;
  return c;
}

// The product of two circuits in a manager of its own.
class product {
 public:
  // With `by_position`, the other circuit's inputs and outputs are taken
  // as the design's of the same position.
  product(b_automaton& a, b_automaton& b, bool by_position) {
    sides_[0] = compose_circuit(a);
    sides_[1] = compose_circuit(b);
    alias_[0] = sides_[0].inputs;
    alias_[1] = by_position ? sides_[0].inputs : sides_[1].inputs;
    if (by_position) sides_[1].outputs = sides_[0].outputs;
    automata_[0] = &a;
    automata_[1] = &b;
    for (const std::string& name : sides_[0].inputs) inputs_.push_back(variable(name));
    // The latches: the design's in order, each followed by the other's
    // latch of the same name; the other's remaining ones after.
    std::vector<char> placed(sides_[1].latch_names.size(), 0);
    latch_of_[0].resize(sides_[0].latch_names.size());
    latch_of_[1].resize(sides_[1].latch_names.size());
    for (std::size_t k = 0; k < sides_[0].latch_names.size(); ++k) {
      latch_of_[0][k] = add_latch(0, k);
      for (std::size_t j = 0; j < sides_[1].latch_names.size(); ++j) {
        if (placed[j] == 0 && sides_[1].latch_names[j] == sides_[0].latch_names[k]) {
          latch_of_[1][j] = add_latch(1, j);
          placed[j] = 1;
          break;
        }
      }
    }
    for (std::size_t j = 0; j < sides_[1].latch_names.size(); ++j) {
      if (placed[j] == 0) latch_of_[1][j] = add_latch(1, j);
    }
    for (int s = 0; s < 2; ++s) move_functions(s);
  }

  const composed_circuit& side(int s) const { return sides_[s]; }

  // 0 or 3, after writing the answer.
  int compare() {
    bddpp_manager& m = manager_;
    // The outputs that differ, by the design's output order.
    bdd differ = m.Bdd_zero();
    for (std::size_t c = 0; c < sides_[0].outputs.size(); ++c) {
      const auto at = std::find(sides_[1].outputs.begin(), sides_[1].outputs.end(), sides_[0].outputs[c]);
      const bdd& other = outputs_[1][static_cast<std::size_t>(at - sides_[1].outputs.begin())];
      differ = m.Bdd_or(differ, m.Bdd_xor(outputs_[0][c], other));
    }
    std::vector<bdd> layers{initial_state()};
    bdd reached = layers.back();
    for (;;) {
      const bdd found = m.Bdd_and(layers.back(), differ);
      if (m.Bdd_is_zero_tautologic(found) == 0) return witness(layers, found);
      const bdd fresh = m.Bdd_and(image(layers.back()), m.Bdd_not(reached));
      if (m.Bdd_is_zero_tautologic(fresh) != 0) break;
      reached = m.Bdd_or(reached, fresh);
      layers.push_back(fresh);
    }
    output_text("EQUIVALENT\n");
    return 0;
  }

 private:
  long variable(const std::string& name) {
    long index = manager_.Index_var_by_name(name);
    if (index < 0) {
      manager_.New_var_last(name);
      index = manager_.Index_var_by_name(name);
    }
    return index;
  }
  // The current and next variables of latch k of side s.
  std::pair<long, long> add_latch(int s, std::size_t k) {
    const std::string tag = s == 0 ? "1/" : "2/";
    const long current = variable(tag + sides_[s].latch_names[k]);
    const long next = variable(tag + sides_[s].latch_names[k] + "/next");
    currents_.push_back(current);
    nexts_.push_back(next);
    return {current, next};
  }
  void move_functions(int s) {
    bddpp_manager& from = *automata_[s]->manager_associe();
    std::vector<long> index_of(static_cast<std::size_t>(from.nb_vars), 0);
    for (std::size_t k = 0; k < sides_[s].latch_names.size(); ++k) {
      index_of[static_cast<std::size_t>(from.Index_var_by_name(sides_[s].latch_names[k]))] = latch_of_[s][k].first;
    }
    for (std::size_t k = 0; k < sides_[s].inputs.size(); ++k) {
      const long there = from.Index_var_by_name(sides_[s].inputs[k]);
      if (there >= 0) index_of[static_cast<std::size_t>(there)] = variable(alias_[s][k]);
    }
    function_transfer move(from, manager_, std::move(index_of));
    next_functions_.resize(currents_.size());
    for (std::size_t k = 0; k < sides_[s].next.size(); ++k) {
      const bdd f = move(sides_[s].next[k]);
      const std::size_t at = static_cast<std::size_t>(
          std::find(currents_.begin(), currents_.end(), latch_of_[s][k].first) - currents_.begin());
      next_functions_[at] = f;
      relations_.push_back(manager_.Bdd_xnor(manager_.Bdd_var_by_index(latch_of_[s][k].second), f));
      sides_[s].next[k] = f;
    }
    for (const bdd& f : sides_[s].output_functions) outputs_[s].push_back(move(f));
    sides_[s].output_functions.clear();
  }
  bdd initial_state() {
    bdd_literal_list literals;
    for (int s = 0; s < 2; ++s) {
      for (std::size_t k = 0; k < latch_of_[s].size(); ++k) {
        literals.emplace_back(latch_of_[s][k].first, sides_[s].initial[k]);
      }
    }
    std::sort(literals.begin(), literals.end());
    return manager_.Bdd_cube_from_literals(literals);
  }
  // The states one step after `states`, over the current variables.
  bdd image(const bdd& states) {
    bddpp_manager& m = manager_;
    if (schedule_.empty()) make_schedule();
    bdd p = Bdd_exists(m, states, quantified_[0]);
    for (std::size_t j = 0; j < relations_.size(); ++j) p = Bdd_and_exists(m, p, relations_[j], quantified_[j + 1]);
    return Bdd_rename(m, p, *to_current_);
  }
  // For each relation, the current values and inputs that no later
  // relation reads; before them, those that no relation reads.
  void make_schedule() {
    bddpp_manager& m = manager_;
    std::map<long, std::size_t> last;  // by variable: 1 + the last relation reading it, 0 for none
    for (const long v : currents_) last[v] = 0;
    for (const long v : inputs_) last[v] = 0;
    for (std::size_t j = 0; j < relations_.size(); ++j) {
      for (const long index : m.set_of_index_depend_on(relations_[j])) {
        if (last.count(index) != 0) last[index] = j + 1;
      }
    }
    std::vector<std::vector<long>> sets(relations_.size() + 1);
    for (const auto& [index, at] : last) sets[at].push_back(index);
    for (const std::vector<long>& set : sets) quantified_.emplace_back(m, set);
    std::vector<std::pair<long, long>> pairs;
    for (std::size_t k = 0; k < nexts_.size(); ++k) pairs.emplace_back(nexts_[k], currents_[k]);
    to_current_ = std::make_unique<bdd_renaming>(m, pairs);
    schedule_ = "made";
  }
  // Writes the witness that ends in `found` (inside the last layer) and
  // returns 3.
  int witness(const std::vector<bdd>& layers, const bdd& found) {
    bddpp_manager& m = manager_;
    const std::size_t steps = layers.size();
    std::vector<std::vector<int>> points(steps);
    points[steps - 1] = point_of(found);
    for (std::size_t j = steps - 1; j > 0; --j) {
      // A state of the layer before and an input that lead there.
      bdd g = layers[j - 1];
      for (std::size_t k = 0; k < currents_.size(); ++k) {
        const int v = points[j][static_cast<std::size_t>(currents_[k])];
        g = m.Bdd_and(g, v == 1 ? next_functions_[k] : m.Bdd_not(next_functions_[k]));
      }
      points[j - 1] = point_of(g);
    }
    std::vector<witness_step> out;
    for (std::size_t j = 0; j < steps; ++j) {
      witness_step w;
      for (const long index : inputs_) w.inputs += points[j][static_cast<std::size_t>(index)] == 1 ? '1' : '0';
      for (std::size_t c = 0; c < sides_[0].outputs.size(); ++c) {
        const auto at = std::find(sides_[1].outputs.begin(), sides_[1].outputs.end(), sides_[0].outputs[c]);
        const std::size_t other = static_cast<std::size_t>(at - sides_[1].outputs.begin());
        w.first_outputs += m.Bdd_eval_for_literal(outputs_[0][c], points[j].data()) == 1 ? '1' : '0';
        w.second_outputs += m.Bdd_eval_for_literal(outputs_[1][other], points[j].data()) == 1 ? '1' : '0';
      }
      out.push_back(std::move(w));
    }
    std::vector<std::string> inputs;
    for (const long index : inputs_) inputs.push_back(written_name(m.Name_var_by_index(index)));
    write_witness(out, inputs, sides_[0].outputs);
    return 3;
  }
  // A point of f (not FALSE): by variable, 0 or 1; 0 where f leaves it free.
  std::vector<int> point_of(const bdd& f) {
    std::vector<int> values(static_cast<std::size_t>(manager_.nb_vars), 2);
    manager_.Bdd_OneSat(f.node(), f.link_type(), values.data());
    for (int& v : values) v = v == 1 ? 1 : 0;
    return values;
  }

  bddpp_manager manager_;
  composed_circuit sides_[2];
  std::vector<std::string> alias_[2];  // by side and input: its variable's name in the product
  b_automaton* automata_[2] = {nullptr, nullptr};
  std::vector<long> inputs_;                        // variables of the inputs
  std::vector<std::pair<long, long>> latch_of_[2];  // by side and latch: (current, next)
  std::vector<long> currents_;                      // by latch of the product
  std::vector<long> nexts_;
  std::vector<bdd> next_functions_;  // by latch of the product
  std::vector<bdd> relations_;       // by latch of the product
  std::vector<bdd> outputs_[2];      // by side and output
  std::vector<bdd_var_set> quantified_;
  std::unique_ptr<bdd_renaming> to_current_;
  std::string schedule_;
};

}  // namespace

int compare_symbolically(b_automaton& design, b_automaton& other, bool by_position) {
  if (!reach_applies(design) || !reach_applies(other)) return -1;
  product p(design, other, by_position);
  return p.compare();
}

}  // namespace vorlisk
