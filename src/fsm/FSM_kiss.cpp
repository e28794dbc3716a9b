// The compact machine in KISS2, and the parts the two compact files share:
// state names, spooling and the collection of states.
#include "FSM_compact.h"

#include <algorithm>

std::string compact_state_name(const std::string& latch_values) {
  if (latch_values.empty()) return "s";
  std::string name = latch_values;
  for (char& c : name) {
    if (c != '0' && c != '1') c = '-';
  }
  return name;
}

compact_spool::compact_spool() : file_(std::tmpfile()) {}

compact_spool::~compact_spool() {
  if (file_ != nullptr) std::fclose(file_);
}

void compact_spool::append(const std::string& text) {
  if (file_ != nullptr) {
    std::fwrite(text.data(), 1, text.size(), file_);
  } else {
    memory_ += text;
  }
}

void compact_spool::copy_to(std::ostream& os) {
  if (file_ == nullptr) {
    os << memory_;
    return;
  }
  std::fflush(file_);
  std::rewind(file_);
  std::vector<char> chunk(1 << 20);
  std::size_t got = 0;
  while ((got = std::fread(chunk.data(), 1, chunk.size(), file_)) > 0) {
    os.write(chunk.data(), static_cast<std::streamsize>(got));
  }
  std::fseek(file_, 0, SEEK_END);
}

compact_machine_writer::compact_machine_writer(bddpp_manager* manager, std::vector<std::string> inputs,
                                               std::vector<std::string> outputs, bool kiss, bool dot)
    : manager_(manager),
      inputs_(std::move(inputs)),
      outputs_(std::move(outputs)),
      column_of_index_(static_cast<std::size_t>(manager->nb_vars), -1),
      kiss_(kiss),
      dot_(dot),
      isop_(*manager) {
  for (std::size_t c = 0; c < inputs_.size(); ++c) {
    const long index = manager_->Index_var_by_name(inputs_[c]);
    if (index >= 0) column_of_index_[static_cast<std::size_t>(index)] = static_cast<int>(c);
  }
  if (kiss_) kiss_rows_ = std::make_unique<compact_spool>();
  if (dot_) dot_edges_ = std::make_unique<compact_spool>();
}

// The products of the condition as KISS2 input cubes, sorted.
std::vector<std::string> compact_machine_writer::cube_rows(const std::vector<bdd_isop_cube>& cubes) const {
  std::vector<std::string> rows;
  for (const bdd_isop_cube& cube : cubes) {
    std::string row(inputs_.size(), '-');
    for (const bdd_isop_literal& literal : cube) {
      const int column = column_of_index_[static_cast<std::size_t>(literal.index)];
      if (column >= 0) row[static_cast<std::size_t>(column)] = literal.value == 1 ? '1' : '0';
    }
    rows.push_back(std::move(row));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

void compact_machine_writer::add_state(int number, const std::string& name,
                                       const std::vector<compact_edge>& edges) {
  if (static_cast<std::size_t>(number) > state_names_.size()) {
    state_names_.resize(static_cast<std::size_t>(number));
  }
  state_names_[static_cast<std::size_t>(number - 1)] = name;

  std::vector<std::vector<bdd_isop_cube>> products;
  products.reserve(edges.size());
  for (const compact_edge& edge : edges) products.push_back(isop_.cubes(edge.condition));

  if (kiss_) {
    std::string text;
    for (std::size_t e = 0; e < edges.size(); ++e) {
      const compact_edge& edge = edges[e];
      for (const std::string& cube : cube_rows(products[e])) {
        if (!cube.empty()) text += cube + ' ';
        text += name + ' ' + edge.target_name;
        if (!edge.outputs.empty()) text += ' ' + edge.outputs;
        text += '\n';
        ++rows_;
      }
    }
    kiss_rows_->append(text);
  }
  if (dot_) {
    std::string text;
    for (std::size_t e = 0; e < edges.size(); ++e) {
      const compact_edge& edge = edges[e];
      if (e == 0 || edges[e - 1].target != edge.target) {
        text += "  s" + std::to_string(number) + " -> s" + std::to_string(edge.target) + " [label=\"";
      }
      text += condition_text(products[e]) + " / " +
              manager_->Print_product_to_String(".", "!", "", edge.actions) + "\\l";
      if (e + 1 == edges.size() || edges[e + 1].target != edge.target) text += "\"];\n";
    }
    dot_edges_->append(text);
  }
}

void compact_machine_writer::write_kiss(std::ostream& os) {
  os << ".i " << inputs_.size() << '\n';
  os << ".o " << outputs_.size() << '\n';
  os << ".ilb";
  for (const std::string& name : inputs_) os << ' ' << name;
  os << '\n';
  os << ".ob";
  for (const std::string& name : outputs_) os << ' ' << name;
  os << '\n';
  os << ".p " << rows_ << '\n';
  os << ".s " << state_names_.size() << '\n';
  os << ".r " << (state_names_.empty() ? std::string("s") : state_names_.front()) << '\n';
  if (kiss_rows_) kiss_rows_->copy_to(os);
  os << ".e\n";
}
