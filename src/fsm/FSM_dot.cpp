// The compact machine as a Graphviz digraph.
#include "FSM_compact.h"
#include "bddpp_names.h"

namespace {

// `text` between double quotes, with quotes and backslashes escaped.
std::string dot_quoted(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + '"';
}

// Above this many states, the ranked layout of Graphviz's `dot` takes from
// seconds to hours (its crossing reduction grows fast with the edges between
// ranks: 6 s for 80 states and 332 edges, over two minutes for 100 states and
// 398 edges), so the digraph names the force-directed layout `sfdp` in
// place of the program that reads it: a few hundred states take well under a
// second. Nodes are kept apart, edges go straight and are drawn under the
// nodes, and their labels are smaller.
constexpr std::size_t ranked_layout_states = 50;

// Past a few thousand states or ten thousand edges even that layout takes
// from tens of seconds to hours, and gigabytes (CPU time of `dot -Tsvg`:
// 2,000 states and edges 1.3 s, 3,001 states and 14,609 edges 3.3 s, 6,001
// and 29,544 12.5 s, 8,865 and 44,321 37 s, 1,001 and 132,062 120 s; 972,544
// states passed 13.7 GB): the run writes no such digraph unless asked
// (compact_machine_writer::too_large_to_draw).

}  // namespace

// The condition as the designed texts write a sum of products: products
// joined with "+", literals with ".", "!" before a negated input, literals in
// variable order; "1" for TRUE and "0" for FALSE.
std::string compact_machine_writer::condition_text(const std::vector<product>& products, std::size_t count) const {
  if (count == 0) return "0";
  std::string text;
  for (std::size_t c = 0; c < count; ++c) {
    const bdd_isop_cube& cube = products[c].literals;
    if (c > 0) text += '+';
    if (cube.empty()) text += '1';
    for (std::size_t l = 0; l < cube.size(); ++l) {
      if (l > 0) text += '.';
      if (cube[l].value == 0) text += '!';
      text += label_of(cube[l].index);
    }
  }
  return text;
}

void compact_machine_writer::make_labels() {
  // Names that are not identifiers are shown as written, quoted where the
  // label syntax needs it, and escaped as DOT text.
  bool relabelled = false;
  for (long index = 0; index < manager_->nb_vars; ++index) {
    const std::string name = manager_->Name_var_by_index(index);
    const std::string quoted = dot_quoted(label_name(written_name(name)));
    label_of_index_.push_back(quoted.substr(1, quoted.size() - 2));
    relabelled = relabelled || label_of_index_.back() != name;
  }
  if (!relabelled) label_of_index_.clear();
}

std::string compact_machine_writer::label_of(long index) const {
  if (index >= 0 && static_cast<std::size_t>(index) < label_of_index_.size()) {
    return label_of_index_[static_cast<std::size_t>(index)];
  }
  return manager_->Name_var_by_index(index);
}

// The emitted outputs as the designed texts write a product: "." between
// them, "0" for none.
std::string compact_machine_writer::actions_text(const bdd& actions) {
  if (label_of_index_.empty()) return manager_->Print_product_to_String(".", "!", "", actions);
  if (manager_->Bdd_is_zero_tautologic(actions) != 0) return "0";
  if (manager_->Bdd_is_one_tautologic(actions) != 0) return "1";
  // The literals along the product's path, as the designed texts read them
  // (the compact exploration may hand a product of a manager of its own).
  bdd_literal_list literals;
  if (!manager_->Bdd_cube_literal_list(actions, literals)) {
    literals.clear();
    std::vector<int> values(static_cast<std::size_t>(manager_->nb_vars), 2);
    manager_->Bdd_to_literals(actions, values.data());
    for (std::size_t i = 0; i < values.size(); ++i) {
      if (values[i] != 2) literals.emplace_back(static_cast<long>(i), values[i]);
    }
  }
  std::string text;
  for (const auto& [index, value] : literals) {
    if (!text.empty()) text += '.';
    if (value == 0) text += '!';
    text += label_of(index);
  }
  return text;
}

void compact_machine_writer::write_dot(FSM_file& file, const std::string& graph_name) {
  std::ostream& os = file.stream();
  os << "digraph " << dot_quoted(graph_name) << " {\n";
  const bool ranked = state_names_.size() <= ranked_layout_states;
  if (!ranked) {
    os << "  layout=sfdp;\n";
    os << "  overlap=prism;\n";
    os << "  sep=\"+12\";\n";
    os << "  outputorder=edgesfirst;\n";
    os << "  node [shape=circle, style=filled, fillcolor=white];\n";
    os << "  edge [fontsize=10];\n";
  } else {
    os << "  rankdir=LR;\n";
    os << "  node [shape=circle];\n";
  }
  if (!cut_.empty() || !note_.empty()) {
    const std::string text = note_.empty() ? cut_ : cut_.empty() ? note_ : note_ + "; " + cut_;
    os << "  labelloc=t;\n";
    std::string label = dot_quoted(text);
    // The state explored in part on a line of its own ("\n" in the label);
    // a state's name holds only 0, 1, - or s.
    if (in_part_ != 0) {
      label.insert(label.size() - 1, "\\nexplored in part (dashed): " + std::to_string(in_part_) + " " + in_part_name_);
    }
    os << "  label=" << label << ";\n";
  }
  for (std::size_t s = 0; s < state_names_.size(); ++s) {
    os << "  s" << s + 1 << " [label=\"" << s + 1 << "\\n" << state_names_[s] << '"';
    if (s == 0) os << ", shape=doublecircle";
    if (static_cast<int>(s) + 1 == in_part_) os << (ranked ? ", style=dashed" : ", style=\"filled,dashed\"");
    os << "];\n";
  }
  if (dot_edges_) file.append(*dot_edges_);
  os << "}\n";
}
