// The compact machine in KISS2, and the parts the two compact files share:
// state names, spooling and the collection of states.
#include "FSM_compact.h"
#include "bddpp_names.h"

#include <algorithm>

namespace {

constexpr std::size_t text_piece_bytes = std::size_t{1} << 16;

void put_text(FSM_spool& spool, std::string& text) {
  spool.stream().write(text.data(), static_cast<std::streamsize>(text.size()));
  text.clear();
}

}  // namespace

compact_machine_writer::compact_machine_writer(bddpp_manager* manager, std::vector<std::string> inputs,
                                               std::vector<std::string> outputs, bool kiss, bool dot)
    : manager_(manager),
      inputs_(std::move(inputs)),
      outputs_(std::move(outputs)),
      column_of_index_(static_cast<std::size_t>(manager->nb_vars), -1),
      kiss_(kiss),
      dot_(dot),
      isop_(*manager),
      factor_maker_(*manager) {
  for (std::size_t c = 0; c < inputs_.size(); ++c) {
    const long index = manager_->Index_var_by_name(inputs_[c]);
    if (index >= 0) column_of_index_[static_cast<std::size_t>(index)] = static_cast<int>(c);
  }
  for (const std::string& name : outputs_) output_columns_.push_back(manager_->Index_var_by_name(name));
  if (dot_) make_labels();
  if (kiss_) kiss_rows_ = std::make_unique<FSM_spool>("");
  if (dot_) dot_edges_ = std::make_unique<FSM_spool>("");
}

// The covers of the factors of g, by their top variable.
const compact_machine_writer::factor_covers& compact_machine_writer::covers_of(const bdd& g) {
  const auto found = covers_of_.find(g);
  if (found != covers_of_.end()) return found->second;
  factor_covers covers;
  const auto add = [&](const bdd& factor) {
    auto& cover = cover_of_factor_[factor];
    if (!cover)
      cover = std::make_shared<const factor_cover>(factor_cover{manager_->Bdd_if_index(factor), isop_.cubes(factor)});
    covers.push_back(cover);
  };
  // A node with a FALSE cofactor makes its literal a factor of its own, and
  // the other factors are those of the other cofactor: the literals at the
  // top of g are taken here, one step each, and only what is below them goes
  // to the factor maker (which would copy its list of factors at each step).
  bdd rest = g;
  while (manager_->Bdd_is_one_tautologic(rest) == 0 && manager_->Bdd_is_zero_tautologic(rest) == 0) {
    const bdd low = manager_->Bdd_else(rest);
    const bdd high = manager_->Bdd_then(rest);
    const bool low_false = manager_->Bdd_is_zero_tautologic(low) != 0;
    if (!low_false && manager_->Bdd_is_zero_tautologic(high) == 0) break;
    const bdd x = manager_->Bdd_var_by_index(manager_->Bdd_if_index(rest));
    add(low_false ? x : manager_->Bdd_not(x));
    rest = low_false ? high : low;
  }
  for (const bdd& factor : factor_maker_.factors(rest)) add(factor);
  // Supports are disjoint, so the top variables are distinct.
  std::sort(covers.begin(), covers.end(), [](const auto& a, const auto& b) { return a->top < b->top; });
  return covers_of_.emplace(g, std::move(covers)).first->second;
}

// The products of a transition's condition: each combines one cube of the cover
// of every factor of the condition, the factors taken by their top variable
// and the cube of the first one varying slowest.
std::size_t compact_machine_writer::products_of(const bdd& condition, const std::vector<bdd>& factors,
                                                std::vector<product>& out) {
  std::size_t count = 0;
  std::vector<const factor_cover*>& covers = covers_at_;
  covers.clear();
  if (factors.empty()) {
    for (const auto& cover : covers_of(condition)) covers.push_back(cover.get());
  } else {
    for (const bdd& g : factors) {
      for (const auto& cover : covers_of(g)) covers.push_back(cover.get());
    }
    std::sort(covers.begin(), covers.end(),
              [](const factor_cover* a, const factor_cover* b) { return a->top < b->top; });
  }
  for (const factor_cover* cover : covers) {
    if (cover->cubes.empty()) return 0;  // FALSE
  }
  // Every combination, the cube of the first factor varying slowest. The
  // products of earlier calls are written over, their room kept.
  std::vector<std::size_t>& chosen = chosen_;
  chosen.assign(covers.size(), 0);
  for (;;) {
    if (count == out.size()) out.emplace_back();
    product& p = out[count++];
    p.cells.clear();
    p.literals.clear();
    for (std::size_t f = 0; f < covers.size(); ++f) {
      for (const bdd_isop_literal& literal : covers[f]->cubes[chosen[f]]) {
        const int column = column_of_index_[static_cast<std::size_t>(literal.index)];
        if (column >= 0) p.cells.emplace_back(column, literal.value == 1 ? '1' : '0');
        if (dot_) p.literals.push_back(literal);
      }
    }
    if (!std::is_sorted(p.cells.begin(), p.cells.end())) std::sort(p.cells.begin(), p.cells.end());
    if (dot_ && covers.size() > 1) {
      std::sort(p.literals.begin(), p.literals.end(),
                [](const bdd_isop_literal& a, const bdd_isop_literal& b) { return a.index < b.index; });
    }
    std::size_t f = covers.size();
    while (f > 0 && ++chosen[f - 1] == covers[f - 1]->cubes.size()) chosen[--f] = 0;
    if (f == 0) break;
  }
  return count;
}

bool compact_machine_writer::row_precedes(const product& a, const product& b) {
  // The rows differ first at the first column where their cells differ; a
  // column without a cell holds '-', which comes before '0' and '1'.
  auto i = a.cells.begin();
  auto j = b.cells.begin();
  for (; i != a.cells.end() && j != b.cells.end(); ++i, ++j) {
    if (i->first != j->first) return i->first > j->first;
    if (i->second != j->second) return i->second < j->second;
  }
  return i == a.cells.end() && j != b.cells.end();
}

void compact_machine_writer::forget_covers() {
  covers_of_.clear();
  cover_of_factor_.clear();
  factor_maker_.forget();
}

void compact_machine_writer::begin_rows(int number, const std::string& name) {
  // The KISS2 head only counts the states and names the first; the digraph
  // names every state.
  states_ = std::max(states_, static_cast<std::size_t>(number));
  if (number == 1) first_name_ = name;
  if (dot_) {
    if (static_cast<std::size_t>(number) > state_names_.size()) {
      state_names_.resize(static_cast<std::size_t>(number));
    }
    state_names_[static_cast<std::size_t>(number - 1)] = name;
  }
  state_ = number;
  state_name_ = name;
  open_target_ = 0;
  // The covers are kept from state to state, up to a bound.
  if (covers_of_.size() > (std::size_t{1} << 16)) forget_covers();
}

// The rows of one transition are written as soon as it comes: nothing of a
// state's transitions is kept but the successor of the digraph's edge being
// labelled (the transitions to one successor come together).
void compact_machine_writer::put_transition(int target, const reaction& r) {
  // The transitions to one successor come together: its name is made once.
  if (target_ != target || target_name_.empty()) target_name_ = r.next.name();
  target_ = target;
  const std::size_t count = r.factors.empty() ? products_of(condition_of(*manager_, r), r.factors, products_)
                                              : products_of(r.condition, r.factors, products_);
  if (kiss_) {
    sort_rows(count);
    row_.resize(inputs_.size(), '-');
    for (const product* p : sorted_rows_) {
      if (!row_.empty()) {
        for (const auto& [column, value] : p->cells) row_[static_cast<std::size_t>(column)] = value;
        kiss_text_ += row_;
        kiss_text_ += ' ';
        for (const auto& cell : p->cells) row_[static_cast<std::size_t>(cell.first)] = '-';
      }
      kiss_text_ += state_name_;
      kiss_text_ += ' ';
      kiss_text_ += target_name_;
      if (!r.columns.empty()) {
        kiss_text_ += ' ';
        kiss_text_ += r.columns;
      }
      kiss_text_ += '\n';
      ++rows_;
      // A state may have hundreds of thousands of rows, and a transition as
      // many as there are inputs: they go by pieces.
      if (kiss_text_.size() >= text_piece_bytes) put_text(*kiss_rows_, kiss_text_);
    }
  }
  if (dot_) {
    if (open_target_ != target) {
      if (open_target_ != 0) dot_text_ += "\"];\n";
      dot_text_ += "  s" + std::to_string(state_) + " -> s" + std::to_string(target) + " [label=\"";
      open_target_ = target;
      ++edges_;
    }
    dot_text_ += condition_text(products_, count) + " / " + actions_text(r.actions) + "\\l";
    if (dot_text_.size() >= text_piece_bytes) put_text(*dot_edges_, dot_text_);
  }
}

void compact_machine_writer::sort_rows(std::size_t count) {
  sorted_rows_.clear();
  for (std::size_t p = 0; p < count; ++p) sorted_rows_.push_back(&products_[p]);
  std::sort(sorted_rows_.begin(), sorted_rows_.end(),
            [](const product* a, const product* b) { return row_precedes(*a, *b); });
}

void compact_machine_writer::end_rows() {
  if (kiss_) put_text(*kiss_rows_, kiss_text_);
  if (dot_) {
    if (open_target_ != 0) dot_text_ += "\"];\n";
    open_target_ = 0;
    put_text(*dot_edges_, dot_text_);
  }
}

void compact_machine_writer::state_begins(int number, const state_value& value) { begin_rows(number, value.name()); }

void compact_machine_writer::transition(int target, const reaction& r) {
  // A state may have millions of transitions: the covers kept go past a
  // bound within it too (a transition's products are copies).
  if (covers_of_.size() > (std::size_t{1} << 16)) forget_covers();
  put_transition(target, r);
}

void compact_machine_writer::input_cubes(const reaction& r, std::vector<std::string>& cubes) {
  if (covers_of_.size() > (std::size_t{1} << 16)) forget_covers();
  const std::size_t count = r.factors.empty() ? products_of(condition_of(*manager_, r), r.factors, products_)
                                              : products_of(r.condition, r.factors, products_);
  sort_rows(count);
  cubes.clear();
  for (const product* p : sorted_rows_) {
    std::string& cube = cubes.emplace_back(inputs_.size(), '-');
    for (const auto& [column, value] : p->cells) cube[static_cast<std::size_t>(column)] = value;
  }
}

void compact_machine_writer::state_ends() {
  end_rows();
  target_ = 0;
  target_name_.clear();
}

void compact_machine_writer::state_explored_in_part() {
  in_part_ = state_;
  in_part_name_ = state_name_;
}

void compact_machine_writer::machine_cut(std::size_t found, std::size_t left, std::size_t in_part) {
  cut_ = "cut: " + std::to_string(found) + " states found, " + std::to_string(left) +
         " not explored (without transitions)";
  if (in_part > 0) cut_ += ", " + std::to_string(in_part) + " explored in part";
}

void compact_machine_writer::write_kiss(FSM_file& file) {
  std::ostream& os = file.stream();
  if (!note_.empty()) os << "# " << note_ << '\n';
  if (!cut_.empty()) os << "# " << cut_ << '\n';
  if (in_part_ != 0) os << "# explored in part: " << in_part_name_ << '\n';
  os << ".i " << inputs_.size() << '\n';
  os << ".o " << outputs_.size() << '\n';
  os << ".ilb";
  for (const std::string& name : inputs_) os << ' ' << written_name(name);
  os << '\n';
  os << ".ob";
  for (const std::string& name : outputs_) os << ' ' << written_name(name);
  os << '\n';
  os << ".p " << rows_ << '\n';
  os << ".s " << states_ << '\n';
  os << ".r " << (states_ == 0 ? std::string("s") : first_name_) << '\n';
  if (kiss_rows_) file.append(*kiss_rows_);
  os << ".e\n";
}
