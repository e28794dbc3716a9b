// From the graph of an AIGER file to its netlist: the signals and their
// names, a cover per AND gate, the buffers of outputs and latch inputs that
// are no plain literal of a signal; and the whole reader on one file.
#include "aiger.h"

#include "netlist_latches.h"

#include "diagnostics.h"
#include "netlist_subset.h"

#include <algorithm>
#include <initializer_list>
#include <istream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace aiger {

namespace {

// The rows of a cover of one product, by the signs of its inputs: an
// inverted literal reads '0'.
const char* const rows_of_two[4] = {"111", "101", "011", "001"};  // by 2 * sign of the first + sign of the second
const char* const rows_of_one[2] = {"11", "01"};                  // by sign
const char* const row_of_none = "1";
const char* const no_rows = "";

std::string place_text_of(const place& where) {
  return where.line != 0 ? "line " + std::to_string(where.line) : "byte " + std::to_string(where.byte);
}

class netlist_maker {
 public:
  explicit netlist_maker(const graph& g)
      : g_(g),
        inputs_(static_cast<std::uint32_t>(g.inputs.size())),
        latches_(static_cast<std::uint32_t>(g.latches.size())) {}

  netlist run() {
    collect_symbols();
    const std::size_t gates = g_.gates.size();
    net_.names.reserve(inputs_ + latches_ + gates + g_.outputs.size());
    for (std::uint32_t k = 0; k < inputs_; ++k) {
      add_signal(symbol_of(g_.input_names, k), "i" + std::to_string(k), g_.inputs[k], "input", k);
      net_.inputs.push_back(k);
    }
    for (std::uint32_t k = 0; k < latches_; ++k) {
      add_signal(symbol_of(g_.latch_names, k), "l" + std::to_string(k), g_.latches[k].literal, "latch", k);
    }
    for (const and_gate& a : g_.gates) add_signal(nullptr, "a" + std::to_string(a.lhs), a.lhs, "", 0);
    net_.cover_signals.reserve(3 * gates);
    net_.covers.reserve(gates);
    for (std::size_t k = 0; k < gates; ++k) add_gate(k);
    for (std::uint32_t k = 0; k < g_.outputs.size(); ++k) add_output(k);
    for (std::uint32_t k = 0; k < latches_; ++k) add_latch(k);
    return std::move(net_);
  }

 private:
  struct named {
    signal_id id;
    std::uint32_t literal;  // the literal the signal is
    const char* kind;       // "input", "latch", "output"
    std::uint32_t position;
    place where;
  };

  static const symbol* symbol_of(const std::vector<symbol>& names, std::size_t k) {
    return k < names.size() && !names[k].name.empty() ? &names[k] : nullptr;
  }

  void collect_symbols() {
    for (const std::vector<symbol>* names : {&g_.input_names, &g_.latch_names, &g_.output_names}) {
      for (const symbol& s : *names) {
        if (!s.name.empty()) symbols_.insert(s.name);
      }
    }
  }

  // `base`, or, when a symbol holds it, `base` with as many "'" as make it
  // a name no symbol holds.
  std::string generated(std::string base) const {
    if (symbols_.empty()) return base;
    while (symbols_.count(base) != 0) base += '\'';
    return base;
  }

  // The signal of a variable's plain literal.
  signal_id signal_of(std::uint32_t literal) const {
    const auto [kind, position] = g_.variables.get(literal / 2);
    switch (kind) {
      case definition::input:
        return position;
      case definition::latch:
        return inputs_ + position;
      case definition::gate:
        return inputs_ + latches_ + position;
      case definition::none:
        break;
    }
    return no_signal;
  }

  // Remembers that `name` is the signal `id`, the literal `literal`;
  // refuses a name that is already another signal's.
  void take_name(std::string_view name, signal_id id, std::uint32_t literal, const char* kind, std::uint32_t k,
                 const place& where) {
    const auto [found, added] = names_.emplace(name, named{id, literal, kind, k, where});
    if (added) return;
    const named& other = found->second;
    refuse(g_, where,
           "the name \"" + std::string(name) + "\" is given to two signals: " + kind + " " + std::to_string(k) +
               " here (literal " + std::to_string(literal) + "), and " + other.kind + " " +
               std::to_string(other.position) + " at " + place_text_of(other.where) + " (literal " +
               std::to_string(other.literal) + ")");
  }

  // The next signal: named by `s`, or `base` made free of the symbols.
  signal_id add_signal(const symbol* s, const std::string& base, std::uint32_t literal, const char* kind,
                       std::uint32_t k) {
    const auto id = static_cast<signal_id>(net_.names.size());
    if (s == nullptr) {
      net_.add_name(generated(base));
    } else {
      net_.names.push_back(s->name);
      take_name(s->name, id, literal, kind, k, s->where);
    }
    return id;
  }

  // A cover of `signals` (the inputs, then the defined signal) with one row
  // of `values`, or none when `values` is empty.
  void add_cover(std::initializer_list<signal_id> signals, const char* values, const place& where) {
    netlist_cover c{};
    c.first_signal = net_.cover_signals.size();
    c.inputs = static_cast<std::uint32_t>(signals.size() - 1);
    c.rows = values[0] == '\0' ? 0 : 1;
    c.values = values;
    c.where = source_place{g_.file, where.line};
    net_.cover_signals.insert(net_.cover_signals.end(), signals);
    net_.covers.push_back(c);
  }

  // A cover that makes `id` the value of `literal`.
  void add_copy(signal_id id, std::uint32_t literal, const place& where) {
    if (literal < 2) {
      add_cover({id}, literal == 0 ? no_rows : row_of_none, where);
    } else {
      add_cover({signal_of(literal), id}, rows_of_one[literal & 1], where);
    }
  }

  // The AND of two literals, with the constants and a variable read twice
  // folded: one row over the variables left, or none for FALSE.
  void add_gate(std::size_t k) {
    const and_gate& a = g_.gates[k];
    const auto out = static_cast<signal_id>(inputs_ + latches_ + k);
    const place where = g_.gate_place(k);
    if (a.rhs0 == 0 || a.rhs1 == 0 || (a.rhs0 ^ a.rhs1) == 1) {
      add_cover({out}, no_rows, where);
    } else if (a.rhs0 == 1 && a.rhs1 == 1) {
      add_cover({out}, row_of_none, where);
    } else if (a.rhs0 == 1 || a.rhs1 == 1 || a.rhs0 == a.rhs1) {
      const std::uint32_t literal = a.rhs0 == 1 ? a.rhs1 : a.rhs0;
      add_cover({signal_of(literal), out}, rows_of_one[literal & 1], where);
    } else {
      add_cover({signal_of(a.rhs0), signal_of(a.rhs1), out}, rows_of_two[2 * (a.rhs0 & 1) + (a.rhs1 & 1)], where);
    }
  }

  void add_output(std::uint32_t k) {
    const std::uint32_t literal = g_.outputs[k];
    const symbol* s = symbol_of(g_.output_names, k);
    const place where = s != nullptr ? s->where : g_.output_place(k);
    const std::string name = s != nullptr ? std::string(s->name) : generated("o" + std::to_string(k));
    // Named as the signal of its literal (an input, a latch, an earlier
    // output): that signal.
    const auto found = names_.find(name);
    if (found != names_.end() && found->second.literal == literal) {
      net_.outputs.push_back(found->second.id);
      return;
    }
    // The plain literal of an AND gate no earlier output names: the gate.
    if (literal >= 2 && literal % 2 == 0 && g_.variables.get(literal / 2).first == definition::gate &&
        claimed_.insert(literal).second) {
      const signal_id id = signal_of(literal);
      if (s != nullptr) {
        net_.names[id] = s->name;
      } else {
        net_.rename(id, name);
      }
      take_name(net_.names[id], id, literal, "output", k, where);
      net_.outputs.push_back(id);
      return;
    }
    const auto id = static_cast<signal_id>(net_.names.size());
    if (s != nullptr) {
      net_.names.push_back(s->name);
    } else {
      net_.add_name(name);
    }
    take_name(net_.names[id], id, literal, "output", k, where);
    add_copy(id, literal, where);
    net_.outputs.push_back(id);
  }

  void add_latch(std::uint32_t k) {
    const latch_line& l = g_.latches[k];
    netlist_latch latch{};
    latch.output = inputs_ + k;
    latch.control = no_signal;
    latch.kind = latch_kind::plain;
    latch.initial = l.reset == l.literal ? 3 : static_cast<std::uint8_t>(l.reset);
    latch.where = source_place{g_.file, g_.latch_place(k).line};
    if (l.next >= 2 && l.next % 2 == 0) {
      latch.input = signal_of(l.next);
    } else {
      // The signal of an inverted literal or a constant, made once.
      const auto [found, added] = literal_signals_.emplace(l.next, no_signal);
      if (added) {
        found->second = net_.add_name(generated("a" + std::to_string(l.next)));
        add_copy(found->second, l.next, g_.latch_place(k));
      }
      latch.input = found->second;
    }
    net_.latches.push_back(latch);
  }

  const graph& g_;
  const std::uint32_t inputs_;
  const std::uint32_t latches_;
  netlist net_;
  std::unordered_set<std::string_view> symbols_;                  // every name of the symbol table
  std::unordered_map<std::string_view, named> names_;             // the names given to inputs, latches and outputs
  std::unordered_set<std::uint32_t> claimed_;                     // the gates an output names
  std::unordered_map<std::uint32_t, signal_id> literal_signals_;  // made for latch inputs
};

}  // namespace

netlist graph_netlist(const graph& g) { return netlist_maker(g).run(); }

std::string read_text(const std::string& file_name, std::istream& input) {
  std::string text;
  constexpr std::size_t block = std::size_t{1} << 20;
  while (text.size() <= max_file_bytes) {
    const std::size_t size = text.size();
    text.resize(size + block);
    const std::streamsize got = input.rdbuf() != nullptr ? input.rdbuf()->sgetn(&text[size], block) : 0;
    text.resize(size + static_cast<std::size_t>(std::max<std::streamsize>(got, 0)));
    if (got <= 0) break;
    // The header is known from the first bytes; parse_graph says what is wrong with it.
    if (size == 0 && text.size() >= 4 && text.compare(0, 4, "aag ") != 0 && text.compare(0, 4, "aig ") != 0) break;
  }
  if (text.size() > max_file_bytes) {
    refuse_input(source_place{&file_name, 0}, "the file is longer than " + std::to_string(max_file_bytes) + " bytes");
  }
  return text;
}

}  // namespace aiger

std::unique_ptr<circuit> read_aiger(const std::string& file_name, std::istream& input, netlist* kept) {
  const std::string text = aiger::read_text(file_name, input);
  netlist flat;
  {
    aiger::graph g;
    aiger::parse_graph(text, file_name, g);
    flat = aiger::graph_netlist(g);
  }
  const netlist subset = designed_netlist(flat);
  std::unique_ptr<circuit> built = build_circuit(subset);
  if (kept != nullptr) *kept = owned_netlist(subset);
  vorlisk::report_line("parsing terminated ...");
  return built;
}
