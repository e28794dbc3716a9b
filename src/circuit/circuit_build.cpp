// From a netlist of the subset to its circuit: the variables, the equations
// of the covers, the initial values and the automaton.
#include "circuit.h"

#include "Bddexpression.h"
#include "b_automaton.h"
#include "bddpp.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

circuit::circuit() = default;

// The automaton holds handles on the manager, which the declaration's wood
// owns: it goes first.
circuit::~circuit() { automaton.reset(); }

namespace {

// The variables of a netlist that no reader's pass fixed: the latch outputs
// and inputs in latch order, the inputs, the outputs and the other signals
// of the covers.
variable_order derived_order(const netlist& net) {
  variable_order order;
  for (const netlist_latch& l : net.latches) {
    order.state_names.emplace_back(net.names[l.output]);
    order.next_state_names.emplace_back(net.names[l.input]);
  }
  for (const signal_id id : net.inputs) order.inputs.emplace_back(net.names[id]);
  for (const signal_id id : net.outputs) order.outputs.emplace_back(net.names[id]);
  std::vector<char> other(net.names.size(), 1);
  for (const signal_id id : net.inputs) other[id] = 0;
  for (const signal_id id : net.outputs) other[id] = 0;
  for (const netlist_latch& l : net.latches) {
    other[l.output] = 0;
    other[l.input] = 0;
  }
  for (const signal_id id : net.cover_signals) {
    if (other[id] != 0) {
      order.locals.emplace_back(net.names[id]);
      other[id] = 0;
    }
  }
  for (std::vector<std::string>* names : {&order.inputs, &order.outputs, &order.locals}) {
    std::sort(names->begin(), names->end());
    names->erase(std::unique(names->begin(), names->end()), names->end());
  }
  return order;
}

// The names of `ids`, each once, in order.
std::vector<std::string> once_each(const netlist& net, const std::vector<signal_id>& ids) {
  std::vector<std::string> names;
  std::unordered_set<std::string_view> seen;
  for (const signal_id id : ids) {
    if (seen.insert(net.names[id]).second) names.emplace_back(net.names[id]);
  }
  return names;
}

}  // namespace

namespace {

// A sum of cubes kept as partial sums of 1, 2, 4, ... cubes, a new cube
// joining the partial sums of its own size as a binary counter carries:
// each cube takes part in about log n disjunctions of operands of like
// sizes, where adding each to the sum of all the cubes before it would cost
// n disjunctions with a diagram that keeps growing.
class partial_sums {
 public:
  explicit partial_sums(bddpp_manager& manager) : manager_(manager) {}
  bool empty() const { return sums_.empty(); }
  void add(const bdd& cube) {
    bdd carried = cube;
    std::size_t rows = 1;
    while (!sums_.empty() && sums_.back().second == rows) {
      carried = manager_.Bdd_or(sums_.back().first, carried);
      rows += sums_.back().second;
      sums_.pop_back();
    }
    sums_.emplace_back(std::move(carried), rows);
  }
  // The sum, the smallest partial sums first.
  bdd sum() const {
    bdd sum = manager_.Bdd_zero();
    for (auto part = sums_.rbegin(); part != sums_.rend(); ++part) sum = manager_.Bdd_or(part->first, sum);
    return sum;
  }

 private:
  bddpp_manager& manager_;
  std::vector<std::pair<bdd, std::size_t>> sums_;  // from the largest to the smallest, with their numbers of cubes
};

}  // namespace

bdd cover_function(bddpp_manager& manager, const std::vector<long>& columns, const char* values, std::uint32_t rows) {
  const std::size_t inputs = columns.size();
  partial_sums on(manager);
  partial_sums off(manager);
  bdd_literal_list literals;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const char* row = values + static_cast<std::size_t>(r) * (inputs + 1);
    literals.clear();
    bool unknown_one = false;  // a 1 in the column of a name without variable: the row is empty
    for (std::size_t j = 0; j < inputs; ++j) {
      if (row[j] == '-') continue;
      if (columns[j] >= 0) {
        literals.emplace_back(columns[j], row[j] - '0');
      } else if (row[j] == '1') {
        unknown_one = true;
      }
    }
    bdd cube = manager.Bdd_cube_from_literals(literals);
    if (unknown_one) cube = manager.Bdd_zero();
    (row[inputs] == '0' ? off : on).add(cube);
    // What the sums no longer need goes at a safe point: a cover of a
    // million rows leaves no chain of diagrams behind.
    manager.Bdd_safe_point();
  }
  return !off.empty() && on.empty() ? manager.Bdd_not(off.sum()) : on.sum();
}

std::unique_ptr<circuit> build_circuit(const netlist& net) {
  auto built = std::make_unique<circuit>();
  variable_order order = net.variables ? *net.variables : derived_order(net);
  std::list<std::string> inputs(order.inputs.begin(), order.inputs.end());
  std::list<std::string> outputs(order.outputs.begin(), order.outputs.end());
  std::list<std::string> locals(order.locals.begin(), order.locals.end());
  built->declaration =
      std::make_unique<b_autom_dec>(order.state_names, order.next_state_names, inputs, outputs, locals);
  b_autom_dec& declaration = *built->declaration;
  bddpp_manager& manager = *declaration.manager_associe();
  Bddexpressionwood* wood = declaration.wood_associee();

  // The initial values by state index; the last latch of a latch output gives it.
  std::vector<int> initial_values(order.state_names.size(), 0);
  for (const netlist_latch& l : net.latches) {
    const long k = declaration.ident_associe(std::string(net.names[l.output]));
    if (k >= 0 && k < static_cast<long>(initial_values.size())) {
      initial_values[static_cast<std::size_t>(k)] = l.initial == 1 ? 1 : 0;
    }
  }

  std::vector<long> index(net.names.size(), -2);
  const auto index_of = [&](signal_id id) {
    if (index[id] == -2) index[id] = manager.Index_var_by_name(std::string(net.names[id]));
    return index[id];
  };
  std::vector<long> columns;
  for (const netlist_cover& c : net.covers) {
    const signal_id out = net.cover_signals[c.first_signal + c.inputs];
    const long defined = index_of(out);
    if (defined < 0) continue;
    columns.clear();
    for (std::size_t k = 0; k < c.inputs; ++k) columns.push_back(index_of(net.cover_signals[c.first_signal + k]));
    const bdd left = manager.Bdd_var_by_index(defined);
    const bdd right = cover_function(manager, columns, c.values, c.rows);
    // The equation registers itself in the wood, which owns it from then on.
    new Bddexpression(std::string(net.names[out]), wood, left, right, 0, 0);
  }
  built->automaton =
      std::make_unique<b_automaton>(&declaration, initial_values.data(), manager.Bdd_one(), manager.Bdd_zero());
  built->automaton->input_order = once_each(net, net.inputs);
  built->automaton->output_order = once_each(net, net.outputs);
  return built;
}
