// The run of `-equiv FILE`: the design and FILE compared from their initial
// states, their inputs and outputs matched by name.
//
// Each side is a circuit (BLIF) or a state table (KISS2), told by the
// file's extension and checked against its first bytes. A circuit is
// explored into its compact machine and minimised; a table is taken as
// read. The two machines go into one manager and their pairs of states are
// explored breadth first (machine_compare.h). A circuit whose machine is
// too large to list (more states or transitions than the bounds) is
// compared symbolically instead, on the product of the two circuits
// (equiv_symbolic.cpp).
#include "vorlisk.h"

#include "FSM_minimize.h"
#include "b_automaton.h"
#include "b_automaton_classes.h"
#include "b_automaton_compact.h"
#include "bddpp_names.h"
#include "circuit.h"
#include "diagnostics.h"
#include "equiv.h"
#include "explore.h"
#include "formspp.h"
#include "aiger.h"
#include "full_blif.h"
#include "kiss_machine.h"
#include "machine_compare.h"
#include "machine_stream.h"
#include "parse_blif.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorlisk {

std::string file_kind_text(file_kind kind) {
  switch (kind) {
    case file_kind::blif:
      return "BLIF";
    case file_kind::kiss:
      return "KISS2";
    case file_kind::aiger:
      return "AIGER";
    case file_kind::unknown:
      break;
  }
  return "unknown";
}

file_kind kind_by_extension(const std::string& name) {
  const auto ends = [&](const std::string& end) {
    return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
  };
  if (ends(".blif")) return file_kind::blif;
  if (ends(".kiss2") || ends(".kiss")) return file_kind::kiss;
  if (ends(".aag") || ends(".aig")) return file_kind::aiger;
  return file_kind::unknown;
}

file_kind kind_by_content(const std::string& head) {
  // The first word that is no comment: "aag"/"aig" begin an AIGER file,
  // `.i`, `.o`, `.p`, `.s`, `.r`, `.ilb`, `.ob` or a row a state table,
  // any other directive a BLIF file.
  std::size_t at = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (at < head.size()) {
    while (at < head.size() && static_cast<unsigned char>(head[at]) <= ' ') ++at;
    if (at < head.size() && head[at] == '#') {
      while (at < head.size() && head[at] != '\n') ++at;
      continue;
    }
    break;
  }
  std::size_t end = at;
  while (end < head.size() && static_cast<unsigned char>(head[end]) > ' ' && head[end] != '#') ++end;
  const std::string word = head.substr(at, end - at);
  if (word.empty()) return file_kind::unknown;
  if (word == "aag" || word == "aig") return file_kind::aiger;
  static const std::set<std::string> table_words{".i", ".o", ".p", ".s", ".r", ".ilb", ".ob", ".type"};
  if (table_words.count(word) != 0) return file_kind::kiss;
  if (word[0] == '.') return file_kind::blif;
  return file_kind::unknown;
}

namespace {

[[noreturn]] void refuse(const std::string& text) {
  report_line(text);
  fl_show_Salert(text);
  stop_run(1);
}

// The kind of the file `name`: by its extension, checked against its first
// bytes. Refused when it cannot be read, has no known extension, or its
// bytes say otherwise.
file_kind kind_of(const std::string& name) {
  const file_kind by_name = kind_by_extension(name);
  if (by_name == file_kind::unknown) {
    refuse(name + ": the kind of the file is told by its extension: .blif, .kiss2 or .kiss, .aag or .aig");
  }
  std::ifstream input(name, std::ios::binary);
  if (!input.is_open()) refuse(name + ": the file cannot be opened");
  std::string head(4096, '\0');
  input.read(&head[0], static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(input.gcount()));
  const file_kind by_content = kind_by_content(head);
  if (by_content != file_kind::unknown && by_content != by_name) {
    refuse(name + ": the extension says " + file_kind_text(by_name) + ", but the file begins as " +
           file_kind_text(by_content) + " does");
  }
  return by_name;
}

// A reaction producer that stops once more than `bound` reactions have
// been handed over: its machine is too large to list.
class bounded_producer : public reaction_producer, public reaction_sink {
 public:
  bounded_producer(reaction_producer& inner, std::size_t bound) : inner_(inner), bound_(bound) {}
  bool reactions_of(const state_value& state, reaction_sink& sink) override {
    out_ = &sink;
    if (!inner_.reactions_of(state, *this)) return false;
    return !over();
  }
  void take(const reaction& r) override {
    ++count_;
    if (!over()) out_->take(r);
  }
  void forget_kept() override { inner_.forget_kept(); }
  bool over() const { return count_ > bound_; }

 private:
  reaction_producer& inner_;
  std::size_t bound_;
  std::size_t count_ = 0;
  reaction_sink* out_ = nullptr;
};

// The names of `order`, or of the automaton's own order.
std::vector<std::string> port_names(const std::vector<std::string>& order, int count,
                                    std::string (b_automaton::*name)(int) const, const b_automaton& automaton) {
  if (!order.empty()) return order;
  std::vector<std::string> names;
  for (int k = 0; k < count; ++k) names.push_back((automaton.*name)(k));
  return names;
}

}  // namespace

std::unique_ptr<circuit> read_circuit_file(const std::string& name, bool full, std::fstream& log) {
  std::ifstream input(name);
  if (!input.is_open()) refuse(name + ": the file cannot be opened");
  if (full) return read_full_blif(name, input, log);
  class_blif_parser parser;
  if (read_blif(parser, name, input, log, log, 0) != 0 || parser.built == nullptr) {
    refuse("parsing error in file " + name);
  }
  return std::move(parser.built);
}

bool explore_minimal(b_automaton& automaton, const equiv_bounds& bounds, machine_table& table) {
  bddpp_manager* manager = automaton.manager_associe();
  table.manager = manager;
  std::vector<std::string> inputs =
      port_names(automaton.input_order, automaton.nb_inputs(), &b_automaton::nom_input, automaton);
  for (std::string& name : free_signal_names(automaton)) inputs.push_back(std::move(name));
  const std::vector<std::string> outputs =
      port_names(automaton.output_order, automaton.nb_outputs(), &b_automaton::nom_output, automaton);
  for (const std::string& name : inputs) {
    table.inputs.push_back(written_name(name));
    table.input_vars.push_back(manager->Index_var_by_name(name));
  }
  for (const std::string& name : outputs) {
    table.outputs.push_back(written_name(name));
    table.output_vars.push_back(manager->Index_var_by_name(name));
  }
  table_sink collected(table);
  minimizing_sink minimizer(*manager, collected);
  std::unique_ptr<reaction_producer> producer;
  std::unique_ptr<compact_merger> merger;
  machine_sink* sink = &minimizer;
  if (compact_reactions::applies_to(automaton)) {
    auto reactions = std::make_unique<compact_reactions>(automaton);
    reactions->build_conditions(false);
    producer = std::move(reactions);
  } else {
    auto reactions = std::make_unique<class_reactions>(automaton);
    reactions->build_columns(true);
    producer = std::move(reactions);
    merger = std::make_unique<compact_merger>(*manager, minimizer);
    sink = merger.get();
  }
  bounded_producer bounded(*producer, bounds.transitions);
  exploration_options options;
  options.progress = false;
  options.max_states = bounds.states;
  exploration_cut cut;
  // The trace of the input classes belongs to the machine's run.
  quiet_diagnostics quiet;
  if (!explore(automaton, bounded, *sink, options, &cut)) {
    if (bounded.over()) return false;
    quiet.release();
    stop_run(1);
  }
  return !cut.cut;
}

namespace {

// One side of the comparison.
struct side {
  std::string name;
  std::unique_ptr<circuit> read;          // a circuit, or
  std::unique_ptr<kiss_machine> machine;  // a table
  machine_table explored;                 // the circuit's minimal machine
  bool listed = true;                     // the circuit's machine is within the bounds
  const machine_table& table() const { return machine ? machine->table : explored; }
};

void load(side& s, file_kind kind, bool full, std::fstream& log, const equiv_bounds& bounds) {
  if (kind == file_kind::kiss) {
    std::ifstream input(s.name);
    s.machine = read_kiss_machine(s.name, input);
    if (!s.machine->table.deterministic) {
      refuse(s.name + ": -equiv needs a deterministic machine: this one is nondeterministic");
    }
    return;
  }
  if (kind == file_kind::aiger) {
    std::ifstream input(s.name, std::ios::binary);
    if (!input.is_open()) refuse(s.name + ": the file cannot be opened");
    s.read = read_aiger(s.name, input);
  } else {
    s.read = read_circuit_file(s.name, full, log);
  }
  b_automaton& automaton = *s.read->automaton;
  automaton.sort();
  s.listed = explore_minimal(automaton, bounds, s.explored);
}

// "a, b" of the names of `a` not in `b`.
std::string missing(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::string text;
  for (const std::string& name : a) {
    if (std::find(b.begin(), b.end(), name) != b.end()) continue;
    text += (text.empty() ? "" : " ") + name;
  }
  return text.empty() ? "none" : text;
}

// Whether the two sides share no input or output name and have as many
// inputs and as many outputs.
bool disjoint(const machine_table& a, const machine_table& b) {
  if (a.inputs.size() != b.inputs.size() || a.outputs.size() != b.outputs.size()) return false;
  if (a.inputs.empty() && a.outputs.empty()) return false;
  for (const std::vector<std::string>* names : {&a.inputs, &a.outputs}) {
    for (const std::string& name : *names) {
      const bool shared = std::find(b.inputs.begin(), b.inputs.end(), name) != b.inputs.end() ||
                          std::find(b.outputs.begin(), b.outputs.end(), name) != b.outputs.end();
      if (shared) return false;
    }
  }
  return true;
}

void match_names(const std::string& what, const std::vector<std::string>& design, const std::vector<std::string>& other,
                 const std::string& design_name, const std::string& other_name) {
  const std::set<std::string> a(design.begin(), design.end());
  const std::set<std::string> b(other.begin(), other.end());
  if (a == b && a.size() == design.size() && b.size() == other.size()) return;
  refuse("-equiv: the " + what + " of " + design_name + " and " + other_name + " do not match: only in " + design_name +
         ": " + missing(design, other) + "; only in " + other_name + ": " + missing(other, design));
}

}  // namespace

int run_equivalence(const command_line& request) {
  std::fstream log(request.log_name, std::ios::out | std::ios::trunc);
  const equiv_bounds bounds;
  side design;
  design.name = request.input_name;
  side other;
  other.name = request.equiv_name;
  // The design is <filename>.blif, or the file of -in in the kind of its name.
  const file_kind design_kind = request.in ? kind_of(design.name) : file_kind::blif;
  const file_kind other_kind = kind_of(other.name);
  load(design, design_kind, request.full || request.in, log, bounds);
  load(other, other_kind, true, log, bounds);

  const bool by_position = disjoint(design.table(), other.table());
  if (by_position) {
    report_line("vorlisk: -equiv: " + design.name + " and " + other.name +
                " have no input or output name in common: they are matched by position");
  } else {
    match_names("inputs", design.table().inputs, other.table().inputs, design.name, other.name);
    match_names("outputs", design.table().outputs, other.table().outputs, design.name, other.name);
  }
  if (design.read && other.read && (!design.listed || !other.listed)) {
    const int status = compare_symbolically(*design.read->automaton, *other.read->automaton, by_position);
    if (status >= 0) return status;
  }
  if (!design.listed || !other.listed) {
    // A table against a circuit too large to list: listed all the same.
    const equiv_bounds none{0, static_cast<std::size_t>(-1)};
    side& large = design.listed ? other : design;
    large.explored = machine_table{};
    large.listed = explore_minimal(*large.read->automaton, none, large.explored);
  }
  const machine_table& a = design.table();
  const machine_table& b = other.table();

  bddpp_manager common;
  for (const long index : a.input_vars) common.New_var_last(a.manager->Name_var_by_index(index));
  const machine_table first = transferred(a, common);
  machine_table second = by_position ? transferred(b, common, &a.inputs) : transferred(b, common);
  if (by_position) second.outputs = first.outputs;
  std::vector<std::size_t> column;
  for (const std::string& name : first.outputs) {
    column.push_back(static_cast<std::size_t>(std::find(second.outputs.begin(), second.outputs.end(), name) -
                                              second.outputs.begin()));
  }
  const comparison result = compare_machines(first, second, column);
  if (!result.differ) {
    output_text(a.complete && b.complete ? "EQUIVALENT\n" : a.complete ? "IMPLEMENTS\n" : "COMPATIBLE\n");
    return 0;
  }
  write_witness(result.witness, first.inputs, first.outputs);
  return 3;
}

void write_witness(const std::vector<witness_step>& witness, const std::vector<std::string>& inputs,
                   const std::vector<std::string>& outputs) {
  std::string head =
      "DIFFERENT AFTER " + std::to_string(witness.size()) + " STEP" + (witness.size() == 1 ? "" : "S") + " (inputs:";
  for (const std::string& name : inputs) head += " " + name;
  head += "; outputs:";
  for (const std::string& name : outputs) head += " " + name;
  output_text(head + ")\n");
  for (std::size_t k = 0; k < witness.size(); ++k) {
    output_text(std::to_string(k + 1) + ": " + witness[k].inputs + " " + witness[k].first_outputs + " " +
                witness[k].second_outputs + "\n");
  }
}

}  // namespace vorlisk
