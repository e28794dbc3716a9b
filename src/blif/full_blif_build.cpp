// From the flattened netlist to the automaton (-full): the checks of a
// synchronous circuit, the variables, the equations and the initial values,
// built as the default reader builds them for a file of the subset.
//
// The variables are those of the default reader, in its order: latch
// outputs, latch inputs, inputs, outputs and the other signals of the
// covers, the last three each in ascending order of their names. Where the
// subset has no answer, the reader adds a buffer: a latch whose input is an
// input or an output reads the variable "OUTPUT$next" (its output's name
// with a tag), which copies it; an output that is also an input is the
// variable "NAME$out", which copies the input. A signal that is read and
// driven by nothing is the constant 0.
#include "full_blif.h"

#include "Bddexpression.h"
#include "bddpp_names.h"
#include "b_automaton.h"
#include "blif_internal.h"
#include "diagnostics.h"
#include "parse_blif.h"

#include <algorithm>
#include <list>
#include <string>
#include <utility>

namespace full_blif {

namespace {

std::string quoted(std::string_view name) { return "\"" + std::string(name) + "\""; }

enum class driver : std::uint8_t { none, input, cover, latch };

const char* kind_text(latch_kind kind) {
  switch (kind) {
    case latch_kind::rising: return "rising edge (re)";
    case latch_kind::falling: return "falling edge (fe)";
    case latch_kind::active_high: return "level-sensitive (ah)";
    case latch_kind::active_low: return "level-sensitive (al)";
    case latch_kind::asynchronous: return "asynchronous (as)";
    case latch_kind::plain: break;
  }
  return "plain";
}

// `output = the function of the rows` in the wood, made by the same steps as
// the default reader's conversion (cover_function), so that the diagrams are built alike.
void add_equation(bddpp_manager* manager, Bddexpressionwood* wood, const std::string& name, long output,
                  const std::vector<long>& columns, const char* values, std::uint32_t rows) {
  const std::size_t inputs = columns.size();
  cover_function cover(*manager);
  bdd_literal_list literals;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const char* row = values + static_cast<std::size_t>(r) * (inputs + 1);
    literals.clear();
    for (std::size_t j = 0; j < inputs; ++j) {
      if (row[j] != '-') literals.emplace_back(columns[j], row[j] - '0');
    }
    cover.add_row(manager->Bdd_cube_from_literals(literals), row[inputs] == '0');
  }
  // The equation registers itself in the wood, which owns it from then on.
  new Bddexpression(name, wood, manager->Bdd_var_by_index(output), cover.function(), 0, 0);
}

class automaton_builder {
 public:
  automaton_builder(const netlist& net, class_blif_parser& parser)
      : net_(net), parser_(parser), driven_(net.names.size(), driver::none), driver_index_(net.names.size(), 0) {}

  void run() {
    find_drivers();
    const signal_id clock = check_latches();
    declare(clock);
    add_equations();
    parser_.end_model();
  }

 private:
  std::string name(signal_id id) const { return std::string(net_.names[id]); }

  signal_id cover_output(const cover& c) const { return net_.cover_signals[c.first_signal + c.inputs]; }

  // Who drives `id` besides the construct at `where`.
  [[noreturn]] void refuse_second_driver(const place& where, signal_id id) const {
    std::string first;
    const std::uint32_t k = driver_index_[id];
    switch (driven_[id]) {
      case driver::input: first = "as an input of the model"; break;
      case driver::cover: first = "by the .names at " + place_text(net_.covers[k].where); break;
      case driver::latch: first = "by the .latch at " + place_text(net_.latches[k].where); break;
      case driver::none: break;
    }
    refuse(where, "the signal " + quoted(net_.names[id]) + " is driven twice: here, and " + first);
  }

  void find_drivers() {
    for (const signal_id id : net_.inputs) driven_[id] = driver::input;
    for (std::size_t k = 0; k < net_.covers.size(); ++k) {
      const signal_id out = cover_output(net_.covers[k]);
      if (driven_[out] != driver::none) refuse_second_driver(net_.covers[k].where, out);
      driven_[out] = driver::cover;
      driver_index_[out] = static_cast<std::uint32_t>(k);
    }
    for (std::size_t k = 0; k < net_.latches.size(); ++k) {
      const signal_id out = net_.latches[k].output;
      if (driven_[out] != driver::none) refuse_second_driver(net_.latches[k].where, out);
      driven_[out] = driver::latch;
      driver_index_[out] = static_cast<std::uint32_t>(k);
    }
  }

  // One clock domain: edge-triggered latches on one edge and one control, or
  // latches without type. Returns the control, or no_signal.
  signal_id check_latches() const {
    const latch* edge = nullptr;
    const latch* controlled = nullptr;
    for (const latch& l : net_.latches) {
      if (l.kind == latch_kind::active_high || l.kind == latch_kind::active_low ||
          l.kind == latch_kind::asynchronous) {
        refuse(l.where, "the latch " + quoted(net_.names[l.output]) + " is " + kind_text(l.kind) +
                            ": only latches triggered on one clock edge (re or fe, one control for all) "
                            "or without type are accepted");
      }
      if (l.kind != latch_kind::plain) {
        if (edge != nullptr && edge->kind != l.kind) {
          refuse(l.where, "the latch " + quoted(net_.names[l.output]) + " is triggered on the " +
                              kind_text(l.kind) + ", the latch " + quoted(net_.names[edge->output]) + " at " +
                              place_text(edge->where) + " on the " + kind_text(edge->kind) +
                              ": the machine has one clock edge");
        }
        edge = &l;
      }
      if (l.control != no_signal) {
        if (controlled != nullptr && controlled->control != l.control) {
          refuse(l.where, "the latch " + quoted(net_.names[l.output]) + " is clocked by " +
                              quoted(net_.names[l.control]) + ", the latch " + quoted(net_.names[controlled->output]) +
                              " at " + place_text(controlled->where) + " by " +
                              quoted(net_.names[controlled->control]) + ": the machine has one clock");
        }
        controlled = &l;
      }
    }
    return controlled != nullptr ? controlled->control : no_signal;
  }

  const std::string& designed(signal_id id) {
    std::string& text = designed_[id];
    if (text.empty()) text = escaped_name(net_.names[id]);
    return text;
  }

  void declare(signal_id clock) {
    const std::size_t n = net_.names.size();
    designed_.assign(n, std::string());
    std::vector<char> in_cover(n, 0);
    for (const signal_id id : net_.cover_signals) in_cover[id] = 1;
    // Inputs and outputs in the order of their lines, each once; a clock
    // that no latch input and no output depends on is no input of the
    // machine (flattened instances often copy it into logic that nothing reads).
    const bool clock_is_data = clock != no_signal && feeds_data(clock);
    std::vector<char> role(n, 0);  // 1 input, 2 output, 4 latch output, 8 latch input
    std::vector<signal_id> inputs;
    for (const signal_id id : net_.inputs) {
      if ((role[id] & 1) != 0 || (id == clock && !clock_is_data)) continue;
      role[id] |= 1;
      inputs.push_back(id);
    }
    std::vector<signal_id> outputs;
    for (const signal_id id : net_.outputs) {
      if ((role[id] & 2) != 0) continue;
      role[id] |= 2;
      outputs.push_back(id);
    }
    for (const latch& l : net_.latches) {
      role[l.output] |= 4;
      role[l.input] |= 8;
    }

    std::list<std::string> state_names;
    std::list<std::string> next_state_names;
    parser_.release_model();
    parser_.initial_values.clear();
    std::string free_latches;
    for (const latch& l : net_.latches) {
      state_names.push_back(designed(l.output));
      if ((role[l.input] & 3) != 0) {
        next_state_names.push_back(designed(l.output) + "$next");
        buffers_.emplace_back(next_state_names.back(), l.input);
      } else {
        next_state_names.push_back(designed(l.input));
      }
      parser_.initial_values.push_back(l.initial == 1 ? 1 : 0);
      if (l.initial > 1) free_latches += " " + name(l.output);
    }
    if (!free_latches.empty()) {
      vorlisk::report_line(visible("vorlisk: latches without initial value start at 0:" + free_latches));
    }

    parser_.input_order.clear();
    parser_.output_order.clear();
    std::vector<std::string> input_names;
    for (const signal_id id : inputs) {
      parser_.input_order.push_back(designed(id));
      input_names.push_back(designed(id));
    }
    std::vector<std::string> output_names;
    for (const signal_id id : outputs) {
      if ((role[id] & 1) != 0) {
        parser_.output_order.push_back(designed(id) + "$out");
        buffers_.emplace_back(parser_.output_order.back(), id);
      } else {
        parser_.output_order.push_back(designed(id));
      }
      output_names.push_back(parser_.output_order.back());
    }
    std::vector<std::string> local_names;
    for (signal_id id = 0; id < n; ++id) {
      if (in_cover[id] != 0 && role[id] == 0) local_names.push_back(designed(id));
    }
    // A signal that logic or a latch reads and that nothing drives is 0, as
    // the constant 0 of a cover without rows.
    std::string undriven;
    const auto read_undriven = [&](signal_id id) {
      const bool clock_only = id == clock && !clock_is_data;
      if ((driven_[id] != driver::none && !clock_only) || (role[id] & 1) != 0 || constant_[id] != 0) return;
      constant_[id] = 1;
      constants_.push_back(id);
      if (id != clock) undriven += " " + name(id);
    };
    constant_.assign(n, 0);
    for (const cover& c : net_.covers) {
      for (std::size_t k = 0; k < c.inputs; ++k) read_undriven(net_.cover_signals[c.first_signal + k]);
    }
    for (const latch& l : net_.latches) read_undriven(l.input);
    if (!undriven.empty()) vorlisk::report_line(visible("vorlisk: signals without driver read as 0:" + undriven));

    std::list<std::string> input_list = sorted(std::move(input_names));
    std::list<std::string> output_list = sorted(std::move(output_names));
    std::list<std::string> local_list = sorted(std::move(local_names));
    parser_.declaration.reset(new b_autom_dec(state_names, next_state_names, input_list, output_list, local_list));
  }

  // Whether a latch input or an output depends on `id` through covers.
  bool feeds_data(signal_id id) const {
    std::vector<char> seen(net_.names.size(), 0);
    std::vector<signal_id> stack;
    for (const latch& l : net_.latches) stack.push_back(l.input);
    for (const signal_id out : net_.outputs) stack.push_back(out);
    while (!stack.empty()) {
      const signal_id s = stack.back();
      stack.pop_back();
      if (seen[s] != 0) continue;
      seen[s] = 1;
      if (s == id) return true;
      if (driven_[s] != driver::cover) continue;
      const cover& c = net_.covers[driver_index_[s]];
      for (std::size_t k = 0; k < c.inputs; ++k) stack.push_back(net_.cover_signals[c.first_signal + k]);
    }
    return false;
  }

  static std::list<std::string> sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return std::list<std::string>(std::make_move_iterator(names.begin()), std::make_move_iterator(names.end()));
  }

  void add_equations() {
    bddpp_manager* manager = parser_.declaration->manager_associe();
    Bddexpressionwood* wood = parser_.declaration->wood_associee();
    std::vector<long> index(net_.names.size(), -1);
    const auto index_of = [&](signal_id id) {
      if (index[id] < 0) index[id] = manager->Index_var_by_name(designed(id));
      return index[id];
    };
    std::vector<long> columns;
    for (const cover& c : net_.covers) {
      columns.clear();
      for (std::size_t k = 0; k < c.inputs; ++k) columns.push_back(index_of(net_.cover_signals[c.first_signal + k]));
      const signal_id out = cover_output(c);
      add_equation(manager, wood, designed(out), index_of(out), columns, c.values, c.rows);
    }
    for (const signal_id id : constants_) {
      add_equation(manager, wood, designed(id), index_of(id), {}, nullptr, 0);
    }
    static const char copy_row[] = "11";
    for (const auto& [variable, source] : buffers_) {
      columns.assign(1, index_of(source));
      add_equation(manager, wood, variable, manager->Index_var_by_name(variable), columns, copy_row, 1);
    }
  }

  const netlist& net_;
  class_blif_parser& parser_;
  std::vector<driver> driven_;
  std::vector<std::uint32_t> driver_index_;  // by signal: its cover or latch
  std::vector<std::string> designed_;        // by signal, made when first asked
  std::vector<std::pair<std::string, signal_id>> buffers_;  // added variable, the signal it copies
  std::vector<char> constant_;        // by signal: read, driven by nothing, so 0
  std::vector<signal_id> constants_;  // those signals, in the order they are read
};

}  // namespace

void build_automaton(const netlist& net, class_blif_parser& parser) { automaton_builder(net, parser).run(); }

}  // namespace full_blif

int read_full_blif(class_blif_parser& parser, const std::string& file_name, std::istream& input,
                   std::ostream& echo) {
  full_blif::library lib;
  full_blif::read_library(lib, file_name, input, echo);
  // The default reader leaves this trace of its reading past `.end`.
  if (lib.text_after_end) vorlisk::report_line("preparsing file ...");
  full_blif::netlist net;
  full_blif::flatten(lib, net);
  full_blif::build_automaton(net, parser);
  return 0;
}
