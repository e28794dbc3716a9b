// Cover conversion: one `.names` block becomes the rows of a netlist cover,
// or the equation of its output.
#include "parse_blif.h"

#include "Bddexpression.h"
#include "bddpp.h"
#include "circuit.h"
#include "diagnostics.h"
#include "formspp.h"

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

std::string class_equation_blif::cover_rows() const {
  const std::size_t width = vars.size();
  std::string values;
  values.reserve(width * pla.size());
  for (const std::string& row : pla) {
    if (row.size() > width) long_row_error(vars.back());
    const std::size_t start = values.size();
    values.append(width, '-');
    // Without an output value the row is an ON row.
    values[start + width - 1] = '1';
    values.replace(start, row.size(), row);
    // ON rows: output 1 or "-"; OFF rows: output 0.
    if (row.size() == width && row.back() == '-') values[start + width - 1] = '1';
  }
  return values;
}

Bddexpression* class_equation_blif::bddexpression_convert(Bddexpressionwood* wood) {
  if (vars.empty()) return nullptr;
  bddpp_manager* manager = wood->manager;
  const std::string& output = vars.back();
  if (manager->Index_var_by_name(output) < 0) return nullptr;
  const bdd left = manager->Bdd_var_by_name(output);
  // Input columns: the variable index of each name (-1 when the manager does
  // not know it).
  std::vector<long> columns;
  for (auto name = vars.begin(); std::next(name) != vars.end(); ++name) {
    columns.push_back(manager->Index_var_by_name(*name));
  }
  const std::string values = cover_rows();
  const bdd right = cover_function(*manager, columns, values.data(), static_cast<std::uint32_t>(pla.size()));
  // The equation registers itself in the wood, which owns it from then on.
  return new Bddexpression(output, wood, left, right, 0, 0);
}
