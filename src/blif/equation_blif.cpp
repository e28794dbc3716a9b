// Cover conversion: one `.names` block becomes the equation of its output.
#include "parse_blif.h"

#include "blif_internal.h"

#include "Bddexpression.h"
#include "bddpp.h"
#include "diagnostics.h"
#include "formspp.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace {

// A row with more values than the `.names` line has names.
[[noreturn]] void long_row_error(const std::string& output) {
  const std::string text = "error in blif definition about \"" + output + "\" variable";
  vorlisk::report_line(text);
  fl_show_Salert(text);
  vorlisk::stop_run(1);
}

}  // namespace

void class_equation_blif::add_vars(std::list<std::string>& names) { vars = names; }

void class_equation_blif::add_pla(std::vector<std::string>& rows) { pla = std::move(rows); }

Bddexpression* class_equation_blif::bddexpression_convert(Bddexpressionwood* wood) {
  if (vars.empty()) return nullptr;
  bddpp_manager* manager = wood->manager;
  const std::string& output = vars.back();
  if (manager->Index_var_by_name(output) < 0) return nullptr;
  const bdd left = manager->Bdd_var_by_name(output);

  // Input columns: the variable index of each name (-1 when the manager does
  // not know it).
  std::vector<long> column_index;
  for (auto name = vars.begin(); std::next(name) != vars.end(); ++name) {
    column_index.push_back(manager->Index_var_by_name(*name));
  }
  const std::size_t outputs_column = column_index.size();

  // ON rows (output 1, "-" or none) are the cubes where the output is 1, OFF
  // rows (output 0) those where it is 0.
  cover_function cover(*manager);
  std::vector<std::pair<long, int>> literals;  // (variable index, value) of one row
  for (const std::string& row : pla) {
    if (row.size() > outputs_column + 1) long_row_error(output);
    literals.clear();
    bool off_row = false;
    bool unknown_one = false;  // a 1 in the column of an unknown name: the row is empty
    std::size_t j = 0;
    for (const char value : row) {
      if (j < outputs_column) {
        // An unknown name's literal is the constant false: at 0 it drops out
        // of the product, at 1 it empties it.
        if (column_index[j] >= 0 && (value == '0' || value == '1')) literals.emplace_back(column_index[j], value - '0');
        if (column_index[j] < 0 && value == '1') unknown_one = true;
      } else {
        off_row = value == '0';
      }
      ++j;
    }
    bdd cube = manager->Bdd_cube_from_literals(literals);
    if (unknown_one) cube = manager->Bdd_zero();
    cover.add_row(cube, off_row);
  }
  // The equation registers itself in the wood, which owns it from then on.
  return new Bddexpression(output, wood, left, cover.function(), 0, 0);
}

cover_function::cover_function(bddpp_manager& manager) : manager_(manager) {}

void cover_function::add_row(const bdd& cube, bool off_row) {
  add_to(off_row ? off_ : on_, cube);
  manager_.Bdd_safe_point();
}

void cover_function::add_to(partial_sums& sums, const bdd& cube) {
  bdd carried = cube;
  std::size_t rows = 1;
  while (!sums.empty() && sums.back().second == rows) {
    carried = manager_.Bdd_or(sums.back().first, carried);
    rows += sums.back().second;
    sums.pop_back();
  }
  sums.emplace_back(std::move(carried), rows);
}

bdd cover_function::sum_of(const partial_sums& sums) const {
  // The smallest sums first.
  bdd sum = manager_.Bdd_zero();
  for (auto part = sums.rbegin(); part != sums.rend(); ++part) sum = manager_.Bdd_or(part->first, sum);
  return sum;
}

bdd cover_function::function() const {
  return !off_.empty() && on_.empty() ? manager_.Bdd_not(sum_of(off_)) : sum_of(on_);
}
